#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "sn/auth.h"
#include "net/http_transport.h"
#include "util/context.h"

namespace sn {

// Settings that tests replace: the HTTP settings, the clock for token expiry
// and the wait between attempts of a rate-limited query.
struct ClientOptions {
  net::HttpSettings http;
  Clock now = [] { return std::chrono::steady_clock::now(); };
  std::function<void(std::chrono::seconds)> retryWait;  // empty: really sleep
};

// Everything one command needs to talk to one instance. Cheap to copy; shared
// read-only by the fetch tasks.
class Client {
 public:
  Client(std::string baseURL, std::shared_ptr<Authenticator> auth, std::shared_ptr<net::HttpTransport> http,
         ClientOptions options);

  const std::string& BaseURL() const { return baseURL_; }
  // Applies the client's credentials to a request.
  util::Status SetAuth(net::HttpRequest& request) const;
  net::HttpTransport& Http() const { return *http_; }
  // Waits `d` before the next attempt of a rate-limited query; ends early once
  // `ctx` is cancelled, so that an interrupt is not held up by the wait.
  void RetryWait(const util::Context& ctx, std::chrono::seconds d) const;
  // The wait after a 429: RetryWait, during which every other request of this
  // client (and of its copies) waits too before it is sent, so that one refusal
  // slows every worker instead of each finding the limit on its own.
  void RateLimitedWait(const util::Context& ctx, std::chrono::seconds d) const;
  // Returns once no rate-limited wait of this client is running, or `ctx` is done.
  void AwaitRateLimit(const util::Context& ctx) const;

 private:
  std::string baseURL_;
  std::shared_ptr<Authenticator> auth_;
  std::shared_ptr<net::HttpTransport> http_;
  ClientOptions options_;
  struct RateLimitGate;
  std::shared_ptr<RateLimitGate> gate_;
};

// A client with HTTP Basic credentials.
Client NewClient(const std::string& instance, const std::string& user, const std::string& password,
                 ClientOptions options = {});
// A client with OAuth2 client credentials; the first token is fetched on first use.
Client NewOAuthClient(const std::string& instance, const std::string& clientID, const std::string& clientSecret,
                      ClientOptions options = {});

// The instance URL with every trailing "/" removed.
std::string NormalizeInstanceURL(std::string url);

}  // namespace sn
