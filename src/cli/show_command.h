#pragma once

#include "cli/io.h"
#include "cli/options.h"
#include "util/context.h"

namespace cli {

// The show command: checks its options (--instance and --sys-id given, the
// sys_id's form, the credentials, --format, the instance address, in that
// order), fetches one flow and prints it; returns the exit code. With
// --output json, errors are the JSON error object.
int runShow(Io& io, const util::Context& ctx, const Options& options);

}  // namespace cli
