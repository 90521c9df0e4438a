#pragma once

#include <istream>
#include <ostream>

#include "lsp/session.h"

namespace lsp {

// Serves one client over `in` and `out` (standard input and output for the
// command) until it says "exit" or goes away: its input ends, a message
// cannot be read, or a write to it fails. Diagnostics are published as they
// fall due (SessionOptions::debounce) from a second thread, while this one
// waits for the client; with no debounce, right after the message that
// changed the document, from this one, so that a test feeding a fixed script
// gets a fixed answer. Returns the process's exit code: 0 after "shutdown"
// and "exit", else 1. `log` takes the lines worth telling whoever started the
// server (standard error).
int Serve(std::istream& in, std::ostream& out, const SessionOptions& options, std::ostream* log);

}  // namespace lsp
