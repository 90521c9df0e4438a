#pragma once

#include <string>
#include <vector>

#include "cli/io.h"

namespace cli {

struct ValidateArgs {
  std::vector<std::string> paths;  // each file is reported in turn
  bool color = false;
  std::string output;
  bool strict = false;  // warnings count as errors
};
// Validates flow definition files; returns the exit code (1 when any fails).
int runValidate(Io& io, const ValidateArgs& args);

}  // namespace cli
