#include "cli/handlers.h"

#include <string>

#include "cli/command_error.h"

namespace cli {

// These commands are not part of this build; each says so and fails.
namespace {
int notAvailable(Io& io, const char* option) {
  return CommandError(io, std::string("--") + option + " is not available in this build");
}
}  // namespace

int serveHandler(Io& io, const Options&) { return notAvailable(io, "serve"); }
int createHandler(Io& io, const util::Context&, const Options&) { return notAvailable(io, "create"); }
int updateHandler(Io& io, const util::Context&, const Options&) { return notAvailable(io, "update"); }

}  // namespace cli
