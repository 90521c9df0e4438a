/*
 * Forwards each of the three handlers to its command's run function with the same arguments, and
 * returns that function's exit code unchanged.
 */
#include "cli/handlers.h"

#include "cli/create_command.h"
#include "cli/serve_command.h"
#include "cli/update_command.h"

namespace cli {

int serveHandler(Io& io, const util::Context& ctx, const Options& options) { return runServe(io, ctx, options); }
int createHandler(Io& io, const util::Context& ctx, const Options& options) { return runCreate(io, ctx, options); }
int updateHandler(Io& io, const util::Context& ctx, const Options& options) { return runUpdate(io, ctx, options); }

}  // namespace cli
