#include "cli/handlers.h"

#include <string>

#include "cli/command_error.h"
#include "cli/create_command.h"
#include "cli/update_command.h"

namespace cli {

// These commands are not part of this build; each says so and fails.
namespace {
int notAvailable(Io& io, const char* option) {
  return CommandError(io, std::string("--") + option + " is not available in this build");
}
}  // namespace

int serveHandler(Io& io, const Options&) { return notAvailable(io, "serve"); }
int createHandler(Io& io, const util::Context& ctx, const Options& options) { return runCreate(io, ctx, options); }
int updateHandler(Io& io, const util::Context& ctx, const Options& options) { return runUpdate(io, ctx, options); }

}  // namespace cli
