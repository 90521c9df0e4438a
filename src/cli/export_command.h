#pragma once

#include "cli/io.h"
#include "cli/options.h"
#include "util/context.h"

namespace cli {

// The export command (--export <sys_id>): fetches one flow and writes it as a
// flow definition; returns the exit code.
int runExport(Io& io, const util::Context& ctx, const Options& options);

}  // namespace cli
