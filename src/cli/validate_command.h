#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/io.h"
#include "schema/flow_def.h"

namespace cli {

struct ValidateArgs {
  std::vector<std::string> paths;  // each file is reported in turn
  bool color = false;
  std::string output;
  bool strict = false;  // warnings count as errors
};
// Validates flow definition files; returns the exit code (1 when any fails).
int runValidate(Io& io, const ValidateArgs& args);

// Reads and checks one definition exactly as --validate does, for the
// commands that write it to an instance. An invalid document gets the same
// report as --validate (text on standard error, or the JSON result on
// standard output) and nothing is returned; the warnings of a valid one are
// written as "Warning: " lines. With `strict` warnings count as errors.
std::optional<schema::FlowDef> checkDefinition(Io& io, const std::string& path, bool color, const std::string& output,
                                               bool strict);

}  // namespace cli
