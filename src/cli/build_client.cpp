#include "cli/build_client.h"

#include "platform/http_library.h"
#include "sn/instance_url.h"

namespace cli {

sn::ClientOptions clientOptionsFrom(Io& io) {
  sn::ClientOptions options = io.clientOptions;
  const CaTrust trust = caTrustFrom(io);
  if (!trust.file.empty()) options.http.caFile = trust.file;
  if (!trust.dir.empty()) options.http.caPath = trust.dir;
  return options;
}

namespace {

// A value given as an option, else taken from the environment; remembers
// where it came from for messages.
struct Sourced {
  std::string value;
  std::string origin;  // "--user", "SN_USER", or empty when not given anywhere
};

Sourced fromOptionOrEnv(Io& io, const std::string& option, const char* optionName, const char* envName) {
  if (!option.empty()) return {option, optionName};
  std::string env = io.getenv(envName);
  if (!env.empty()) return {env, envName};
  return {};
}

std::string describe(const char* what, const Sourced& s) {
  return s.origin.empty() ? std::string("no ") + what : std::string(what) + " from " + s.origin;
}

}  // namespace

CaTrust caTrustFrom(Io& io) { return CaTrust{io.getenv("SSL_CERT_FILE"), io.getenv("SSL_CERT_DIR")}; }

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
  // Every command that talks to an instance starts here: a missing HTTP
  // library is named before anything else is asked or checked.
  if (const std::string why = platform::HttpLibraryError(); !why.empty()) return util::Error(why);
  const Sourced id = fromOptionOrEnv(io, clientID, "--client-id", "SN_CLIENT_ID");
  const Sourced secret = fromOptionOrEnv(io, clientSecret, "--client-secret", "SN_CLIENT_SECRET");
  // Options beat the environment: Basic credentials typed on the command line
  // set aside OAuth2 credentials that only come from environment variables.
  const bool oauthOptions = !clientID.empty() || !clientSecret.empty();
  const bool basicOptions = !user.empty() || !pass.empty();
  const bool oauthSetAside = !oauthOptions && basicOptions && (!id.value.empty() || !secret.value.empty());
  if (!oauthSetAside) {
    if (!id.value.empty() && !secret.value.empty()) {
      return sn::NewOAuthClient(instance, id.value, secret.value, clientOptionsFrom(io));
    }
    if (!id.value.empty() || !secret.value.empty()) {
      return util::Error("both --client-id and --client-secret are required for OAuth2");
    }
  }

  const Sourced name = fromOptionOrEnv(io, user, "--user", "SN_USER");
  Sourced password = fromOptionOrEnv(io, pass, "--pass", "SN_PASSWORD");
  // Names where each credential came from when environment OAuth2 settings
  // were passed over, so the choice is never a surprise.
  auto withOrigins = [&](std::string message) {
    if (!oauthSetAside) return message;
    return message + "\n(" + describe("user", name) + ", " + describe("password", password) + ", " +
           describe("client id", id) + ", " + describe("client secret", secret) +
           ": --user/--pass given as options win over OAuth2 settings from the environment)";
  };
  if (name.value.empty()) {
    return util::Error(
        withOrigins("authentication required. Provide either:\n"
                    "  OAuth2: --client-id + --client-secret (or SN_CLIENT_ID + SN_CLIENT_SECRET env vars)\n"
                    "  Basic:  --user + --pass (or SN_PASSWORD env var)"));
  }
  // A password is asked for only when it could be sent: never for an address
  // that is refused anyway.
  if (password.value.empty() && io.askSecret) {
    if (auto address = sn::CheckInstanceURL(instance); !address) return address.error();
    const std::string prompt = "Password for " + name.value + "@" + sn::NormalizeInstanceURL(instance) + ": ";
    if (auto typed = io.askSecret(prompt); typed && !typed->empty()) password = {*typed, "the prompt"};
  }
  if (password.value.empty()) {
    return util::Error(withOrigins("password required via --pass flag or SN_PASSWORD environment variable"));
  }
  return sn::NewClient(instance, name.value, password.value, clientOptionsFrom(io));
}

util::Result<sn::Client> InstanceClient(Io& io, const Options& o, size_t maxConnections) {
  Io bounded = io;
  if (maxConnections > 0) bounded.clientOptions.http.maxConnections = maxConnections;
  auto client = buildClient(bounded, o.instance, o.user, o.pass, o.clientID, o.clientSecret);
  if (!client) return client.error();
  if (auto st = checkInstanceAddress(io, o.instance); !st) return st.error();
  return client;
}

}  // namespace cli
