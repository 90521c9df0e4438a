#pragma once

#include <string>
#include <vector>

#include "cli/io.h"
#include "cli/options.h"
#include "util/context.h"

namespace cli {

// --diff A B: compares two flows, each a definition file or a flow on the
// instance (its sys_id), with the update plan's difference engine, and shows
// step by step what B adds, removes, changes or moves against A. `sides` are
// the two as given. Returns the exit code as diff does: 0 when they mean the
// same, 1 when they differ, 2 on trouble (arguments, a file, the instance).
int runDiff(Io& io, const util::Context& ctx, const Options& options, const std::vector<std::string>& sides);

}  // namespace cli
