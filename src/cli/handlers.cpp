#include "cli/handlers.h"

#include "cli/create_command.h"

namespace cli {

// Commands not part of this build say so and fail.
namespace {
int notAvailable(Io& io, const char* option) {
  io.err << "Error: --" << option << " is not available in this build\n";
  return 1;
}
}  // namespace

int serveHandler(Io& io, const std::string&, bool, bool) { return notAvailable(io, "serve"); }
int createHandler(Io& io, const WriteHandlerArgs& args) { return runCreate(io, args); }
int updateHandler(Io& io, const WriteHandlerArgs&) { return notAvailable(io, "update"); }

}  // namespace cli
