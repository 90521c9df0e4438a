#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <ostream>
#include <string>

#include "sn/client.h"

namespace cli {

// The process's outside world as the commands see it; tests substitute streams
// and environment.
struct Io {
  std::ostream& out;
  std::ostream& err;
  // Returns the environment variable's value, empty when unset.
  std::function<std::string(const std::string&)> getenv;
  // Settings for the ServiceNow clients the commands build (tests trust their own CA).
  sn::ClientOptions clientOptions;
  // Why writing `out` failed, asked once it has; empty or unset when unknown.
  std::function<std::string()> outFailure = nullptr;
  // Whether `err` is a terminal: the progress bar is drawn only there.
  bool errIsTerminal = false;
  // Whether `out` is a terminal: the program's own reports (differences,
  // plans, results) are coloured only there.
  bool outIsTerminal = false;
  // How often a long run says how far it is when `err` is not a terminal.
  std::chrono::milliseconds progressEvery{10000};
  // Columns of that terminal, asked at every redraw since it may be resized;
  // 0 or unset when unknown.
  std::function<int()> errColumns = nullptr;
  // Shows `prompt` and reads a password typed at the terminal without echo.
  // Returns nothing, without prompting, when standard input is not a
  // terminal; nothing also when the user gives up. Unset means no terminal.
  std::function<std::optional<std::string>(const std::string& prompt)> askSecret = nullptr;
};

// Io over the real standard streams and environment.
Io ProcessIo();

// The width to lay out lines on the terminal of `err`: what the terminal
// says, else a positive COLUMNS, else 80.
int ErrColumns(const Io& io);

}  // namespace cli
