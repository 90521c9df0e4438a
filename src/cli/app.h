#pragma once

#include <string>
#include <vector>

#include "cli/io.h"

namespace cli {

// The program: parses `args` (args[0] is the program path), runs one command
// and returns the exit code (0, 1 or 2).
int Run(const std::vector<std::string>& args, Io& io);

}  // namespace cli
