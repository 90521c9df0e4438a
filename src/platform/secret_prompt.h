#pragma once

#include <functional>
#include <optional>
#include <string>

namespace platform {

// Whether standard input is an interactive terminal (a console on Windows).
bool StdinIsTerminal();

// Reads one line from the terminal on standard input with echo turned off, so
// a password never appears on screen; echo is restored on every path.
// `showPrompt` runs once echo is off, so nothing typed after the prompt
// appears. Returns nothing when standard input is not a terminal, at end of
// input, or when the user cancels with Ctrl+C.
std::optional<std::string> ReadSecretLine(const std::function<void()>& showPrompt);

}  // namespace platform
