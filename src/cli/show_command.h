#pragma once

#include <string>

#include "cli/io.h"
#include "sn/client.h"
#include "util/context.h"

namespace cli {

struct ShowArgs {
  util::Context ctx;
  const sn::Client& client;
  std::string sysID;
  std::string format;  // "full", "text", "tree" or "yaml", checked by the caller
  bool inputs = false;
  bool values = false;
  bool color = false;
  bool json = false;
  std::string output;
};
// Fetches one flow and prints it; returns the exit code.
int runShow(Io& io, const ShowArgs& args);

}  // namespace cli
