#include "cli/lsp_command.h"

#include "lsp/server.h"
#include "version.h"

namespace cli {

int runLsp(Io& io, std::istream& in, const Options& options) {
  lsp::SessionOptions session;
  session.strict = options.strict;
  session.version = build::kVersion;
  return lsp::Serve(in, io.out, session, &io.err);
}

}  // namespace cli
