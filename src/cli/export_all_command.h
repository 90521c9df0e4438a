#pragma once

#include "cli/io.h"
#include "cli/options.h"
#include "util/context.h"

namespace cli {

// The export of many flows (--export-all <folder> with --scope or --query):
// every selected flow fetched, several at once, and written to its own file
// in the folder, with the manifest index.json written last. A flow whose
// sys_updated_on the manifest already has is not fetched again. Returns the
// exit code: 1 when any flow failed.
int runExportAll(Io& io, const util::Context& ctx, const Options& options);

}  // namespace cli
