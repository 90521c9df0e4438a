#include "cli/commands.h"

namespace cli {

util::Result<sn::Client> buildClient(Io& io, const std::string& instance, const std::string& user,
                                     const std::string& pass, const std::string& clientID,
                                     const std::string& clientSecret) {
  const std::string id = clientID.empty() ? io.getenv("SN_CLIENT_ID") : clientID;
  const std::string secret = clientSecret.empty() ? io.getenv("SN_CLIENT_SECRET") : clientSecret;
  if (!id.empty() && !secret.empty()) {
    return sn::NewOAuthClient(instance, id, secret, io.clientOptions);
  }
  if (!id.empty() || !secret.empty()) {
    return util::Error("both --client-id and --client-secret are required for OAuth2");
  }
  if (user.empty()) {
    return util::Error(
        "authentication required. Provide either:\n"
        "  OAuth2: --client-id + --client-secret (or SN_CLIENT_ID + SN_CLIENT_SECRET env vars)\n"
        "  Basic:  --user + --pass (or SN_PASSWORD env var)");
  }
  const std::string password = pass.empty() ? io.getenv("SN_PASSWORD") : pass;
  if (password.empty()) {
    return util::Error("password required via --pass flag or SN_PASSWORD environment variable");
  }
  return sn::NewClient(instance, user, password, io.clientOptions);
}

}  // namespace cli
