#pragma once

#include "cli/io.h"
#include "cli/options.h"
#include "util/context.h"

namespace cli {

// The handlers for --serve, --create and --update; each returns the exit code.
int serveHandler(Io& io, const util::Context& ctx, const Options& options);
int createHandler(Io& io, const util::Context& ctx, const Options& options);
int updateHandler(Io& io, const util::Context& ctx, const Options& options);

}  // namespace cli
