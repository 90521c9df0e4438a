#pragma once

#include "cli/io.h"
#include "cli/options.h"
#include "util/context.h"

namespace cli {

// --create FILE: checks the definition offline, looks up the names it uses
// on the instance, plans the new flow's records and, unless it is a dry run,
// writes them all or none. Returns the exit code.
int runCreate(Io& io, const util::Context& ctx, const Options& options);

}  // namespace cli
