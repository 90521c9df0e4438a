#pragma once

#include "cli/io.h"
#include "cli/options.h"
#include "util/context.h"

namespace cli {

// --update FILE: checks the definition offline, refuses one without the
// identities --export --with-uuid writes, fetches the flow it names, refuses
// when the flow changed on the instance since the export, and shows what the
// definition changes (with --dry-run). Returns the exit code.
int runUpdate(Io& io, const util::Context& ctx, const Options& options);

}  // namespace cli
