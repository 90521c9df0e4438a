#pragma once

#include <string>

#include "cli/io.h"
#include "cli/options.h"
#include "sn/client.h"
#include "util/error.h"

namespace cli {

// Builds the client for the instance from options and environment: OAuth2
// when a client id and secret are known, else Basic credentials. CA settings
// come from SSL_CERT_FILE and SSL_CERT_DIR. The address is not checked here:
// call checkInstanceAddress before the client's first request.
util::Result<sn::Client> buildClient(Io& io, const std::string& instance, const std::string& user,
                                     const std::string& pass, const std::string& clientID,
                                     const std::string& clientSecret);

// The CA trust of every request the program makes, from the conventional
// OpenSSL settings for a private CA or a TLS-inspecting proxy: SSL_CERT_FILE (a
// bundle to trust instead of the system's) and SSL_CERT_DIR (a directory of
// further CA certificates).
struct CaTrust {
  std::string file;
  std::string dir;
};
CaTrust caTrustFrom(Io& io);

// The settings of every instance client: the test settings of `io` and the CA trust.
sn::ClientOptions clientOptionsFrom(Io& io);

// Refuses an instance address that is not http:// or https:// or that holds a
// query or fragment; warns on standard error when http:// would carry the
// credentials unencrypted to another machine.
util::Status checkInstanceAddress(Io& io, const std::string& instance);

// The client of every command that talks to an instance: built from the
// options (buildClient), its address then checked (checkInstanceAddress).
// `maxConnections`, when not 0, bounds the connections it opens at once.
util::Result<sn::Client> InstanceClient(Io& io, const Options& options, size_t maxConnections = 0);

}  // namespace cli
