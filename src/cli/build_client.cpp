#include "cli/commands.h"

#include "sn/instance_url.h"

namespace cli {

namespace {

// The conventional OpenSSL settings for a private CA or a TLS-inspecting proxy:
// another bundle to trust and a directory of further CA certificates.
sn::ClientOptions clientOptionsFrom(Io& io) {
  sn::ClientOptions options = io.clientOptions;
  if (const std::string file = io.getenv("SSL_CERT_FILE"); !file.empty()) options.http.caFile = file;
  if (const std::string dir = io.getenv("SSL_CERT_DIR"); !dir.empty()) options.http.caPath = dir;
  return options;
}

}  // namespace

util::Status checkInstanceAddress(Io& io, const std::string& instance) {
  auto address = sn::CheckInstanceURL(instance);
  if (!address) return address.error();
  if (address->unencryptedRemote) {
    io.err << "Warning: the instance URL uses http://, so credentials travel unencrypted; "
              "use https:// unless the network is trusted\n";
  }
  return {};
}

util::Result<sn::Client> buildClient(Io& io, const std::string& instance, const std::string& user,
                                     const std::string& pass, const std::string& clientID,
                                     const std::string& clientSecret) {
  const std::string id = clientID.empty() ? io.getenv("SN_CLIENT_ID") : clientID;
  const std::string secret = clientSecret.empty() ? io.getenv("SN_CLIENT_SECRET") : clientSecret;
  if (!id.empty() && !secret.empty()) {
    return sn::NewOAuthClient(instance, id, secret, clientOptionsFrom(io));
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
  return sn::NewClient(instance, user, password, clientOptionsFrom(io));
}

}  // namespace cli
