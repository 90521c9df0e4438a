#pragma once

#include <string>

#include "cli/io.h"
#include "util/context.h"

namespace cli {

// The handlers for --serve, --editor, --create and --update.
int serveHandler(Io& io, const std::string& addr, bool dev, bool isPublic);
int editorHandler(Io& io, const std::string& addr);
struct WriteHandlerArgs {
  util::Context ctx;
  std::string path, instance, user, pass, clientID, clientSecret;
  bool dryRun = false;
  bool noColor = false;
  std::string output;
};
int createHandler(Io& io, const WriteHandlerArgs& args);
int updateHandler(Io& io, const WriteHandlerArgs& args);

}  // namespace cli
