#include "cli/command_error.h"

#include "util/json_writer.h"
#include "util/text.h"

namespace cli {

int CommandError(Io& io, const std::string& message, ErrorFormat format, const char* lead) {
  if (format == ErrorFormat::Json) {
    io.out << util::JsonErrorObject(message) << "\n";
    io.out.flush();
  } else {
    // The message may quote instance text; its line breaks are its own layout.
    io.err << lead << util::EscapeControlsKeepLines(message) << "\n";
  }
  return 1;
}

}  // namespace cli
