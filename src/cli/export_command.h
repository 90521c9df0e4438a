#pragma once

#include <string>

#include "cli/io.h"
#include "util/context.h"

namespace cli {

struct ExportArgs {
  util::Context ctx;
  std::string sysID, instance, user;
  bool withUUID = false;
  std::string pass, clientID, clientSecret;
  bool noColor = false;
};
// Fetches one flow and writes it as a flow definition; returns the exit code.
int runExport(Io& io, const ExportArgs& args);

}  // namespace cli
