/*
 * Hands arguments, environment values and output through as plain bytes, with no conversion or
 * console set-up.
 */
#include <unistd.h>

#include <cstdlib>

#include "platform/console.h"

namespace platform {

void PrepareConsole() {}

bool ConsoleShowsColor() { return true; }

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
  return std::vector<std::string>(argv, argv + argc);
}

std::string GetEnv(const std::string& name) {
  const char* v = std::getenv(name.c_str());
  return v == nullptr ? std::string() : std::string(v);
}

// One write may take fewer than `size` bytes; the result says how many.
long WriteStdout(const char* data, size_t size) { return static_cast<long>(::write(STDOUT_FILENO, data, size)); }

}  // namespace platform
