#pragma once

#include <string>
#include <vector>

#include "cli/io.h"
#include "sn/client.h"
#include "util/context.h"

namespace cli {

// Writes the JSON error object (output "json") or "Error: <message>"; returns exit code 1.
int exitError(Io& io, const std::string& output, const std::string& message);

// Builds the client for the instance from options and environment: OAuth2
// when a client id and secret are known, else Basic credentials. CA settings
// come from SSL_CERT_FILE and SSL_CERT_DIR. The address is not checked here:
// call checkInstanceAddress before the client's first request.
util::Result<sn::Client> buildClient(Io& io, const std::string& instance, const std::string& user,
                                     const std::string& pass, const std::string& clientID,
                                     const std::string& clientSecret);

// Refuses an instance address that is not http:// or https:// or that holds a
// query or fragment; warns on standard error when http:// would carry the
// credentials unencrypted to another machine.
util::Status checkInstanceAddress(Io& io, const std::string& instance);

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

struct ValidateArgs {
  std::vector<std::string> paths;  // each file is reported in turn
  bool color = false;
  std::string output;
  bool strict = false;  // warnings count as errors
};
// Validates flow definition files; returns the exit code (1 when any fails).
int runValidate(Io& io, const ValidateArgs& args);

struct ExportArgs {
  util::Context ctx;
  std::string sysID, instance, user;
  bool withUUID = false;
  std::string pass, clientID, clientSecret;
  bool noColor = false;
};
int runExport(Io& io, const ExportArgs& args);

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
