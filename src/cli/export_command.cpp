#include "cli/commands.h"

namespace cli {

int runExport(Io& io, const ExportArgs&) {
  io.err << "Error: --export is not built yet\n";
  return 1;
}

}  // namespace cli
