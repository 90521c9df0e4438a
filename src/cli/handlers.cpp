#include "cli/handlers.h"

namespace cli {

// These commands are not part of this build; each says so and fails.
namespace {
int notAvailable(Io& io, const char* option) {
  io.err << "Error: --" << option << " is not available in this build\n";
  return 1;
}
}  // namespace

int serveHandler(Io& io, const std::string&, bool, bool) { return notAvailable(io, "serve"); }
int createHandler(Io& io, const WriteHandlerArgs&) { return notAvailable(io, "create"); }
int updateHandler(Io& io, const WriteHandlerArgs&) { return notAvailable(io, "update"); }

}  // namespace cli
