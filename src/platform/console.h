#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace platform {

// Gets the console ready for this program's output, once, at start: on
// Windows UTF-8 output, binary standard streams, input included (lines end in "\n" as
// everywhere else) and ANSI escape sequences turned on where the console
// supports them; the console's settings come back when the process ends.
// Nothing to do elsewhere.
void PrepareConsole();

// Whether ANSI colour can be shown: false only when standard output or
// standard error is a console that does not interpret escape sequences.
// Files and pipes get the bytes as they are.
bool ConsoleShowsColor();

// The command-line arguments as UTF-8 (on Windows read from the wide command
// line, since `argv` there is in the ANSI code page).
std::vector<std::string> CommandLineArguments(int argc, char** argv);

// An environment variable's value as UTF-8; empty when unset.
std::string GetEnv(const std::string& name);

// One write of `data` to standard output: the bytes taken, or -1 with errno
// set. A console on Windows is written as text, so UTF-8 shows as such.
long WriteStdout(const char* data, size_t size);

}  // namespace platform
