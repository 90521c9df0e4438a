#include "cli/commands.h"
#include "util/json_writer.h"

namespace cli {

int exitError(Io& io, const std::string& output, const std::string& message) {
  if (output == "json") {
    io.out << util::JsonErrorObject(message) << "\n";
    io.out.flush();
  } else {
    io.err << "Error: " << message << "\n";
  }
  return 1;
}

}  // namespace cli
