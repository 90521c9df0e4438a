#pragma once

#include <string>

#include "cli/io.h"
#include "util/context.h"

namespace cli {

// The handlers for --serve, --create and --update.
int serveHandler(Io& io, const std::string& addr, bool dev, bool isPublic);
struct WriteHandlerArgs {
  util::Context ctx;
  std::string path, instance, user, pass, clientID, clientSecret;
  bool dryRun = false;
  bool noColor = false;
  bool strict = false;  // warnings count as errors in the offline check
  std::string output;
};
int createHandler(Io& io, const WriteHandlerArgs& args);
int updateHandler(Io& io, const WriteHandlerArgs& args);

}  // namespace cli
