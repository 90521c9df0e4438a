#pragma once

namespace platform {

// Whether standard error is a terminal: a tty, or a console window on Windows.
// Output redirected to a file or a pipe is not.
bool StderrIsTerminal();
// The same for standard output.
bool StdoutIsTerminal();

// The width in columns of the terminal on standard error; 0 when it cannot be
// told (not a terminal, or the system does not say).
int StderrColumns();

}  // namespace platform
