#include "cli/io.h"

#include <iostream>

#include "platform/console.h"
#include "platform/stdout_buffer.h"
#include "platform/secret_prompt.h"
#include "platform/terminal.h"
#include "util/text.h"

namespace cli {

namespace {
constexpr int kDefaultColumns = 80;
}  // namespace

Io ProcessIo() {
  // Standard output goes through a buffer that remembers why a write failed,
  // so the command can end with that reason instead of success.
  static platform::StdoutBuffer outBuffer;
  static std::ostream out(&outBuffer);
  Io io{out,
        std::cerr,
        [](const std::string& name) -> std::string {
          std::string value = platform::GetEnv(name);
          // A console that cannot show ANSI colour gets none, as if asked.
          if (name == "NO_COLOR" && value.empty() && !platform::ConsoleShowsColor()) value = "1";
          return value;
        },
        {}};
  io.askSecret = [](const std::string& prompt) -> std::optional<std::string> {
    bool shown = false;
    auto line = platform::ReadSecretLine([&] {
      std::cerr << prompt << std::flush;
      shown = true;
    });
    if (shown) std::cerr << "\n" << std::flush;  // the typed Enter was not echoed
    return line;
  };
  io.outFailure = [] { return outBuffer.Failure(); };
  io.errIsTerminal = platform::StderrIsTerminal();
  io.outIsTerminal = platform::StdoutIsTerminal();
  io.errColumns = platform::StderrColumns;
  return io;
}

int ErrColumns(const Io& io) {
  if (io.errColumns) {
    if (const int n = io.errColumns(); n > 0) return n;
  }
  int64_t n = 0;
  if (io.getenv && util::ParseInt64(io.getenv("COLUMNS"), n) && n > 0 && n <= 10000) {
    return static_cast<int>(n);
  }
  return kDefaultColumns;
}

}  // namespace cli
