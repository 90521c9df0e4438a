#include "cli/commands.h"

namespace cli {

int runValidate(Io& io, const std::string&, bool, const std::string& output) {
  return exitError(io, output, "--validate is not built yet");
}

}  // namespace cli
