#include "cli/exit_error.h"

#include "util/json_writer.h"
#include "util/text.h"

namespace cli {

int exitError(Io& io, const std::string& output, const std::string& message) {
  if (output == "json") {
    io.out << util::JsonErrorObject(message) << "\n";
    io.out.flush();
  } else {
    // The message may quote instance text; its line breaks are its own layout.
    io.err << "Error: " << util::EscapeControlsKeepLines(message) << "\n";
  }
  return 1;
}

}  // namespace cli
