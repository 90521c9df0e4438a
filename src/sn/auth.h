#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "net/http_transport.h"
#include "util/error.h"

namespace sn {

// Applies credentials to every outgoing ServiceNow request.
class Authenticator {
 public:
  virtual ~Authenticator() = default;
  virtual util::Status ApplyAuth(net::HttpRequest& request) = 0;
};

// "Basic " and the Base64 of "user:password" (RFC 7617).
std::string BasicAuthHeader(const std::string& user, const std::string& password);

class BasicAuth : public Authenticator {
 public:
  BasicAuth(std::string username, std::string password)
      : username_(std::move(username)), password_(std::move(password)) {}
  util::Status ApplyAuth(net::HttpRequest& request) override;

 private:
  std::string username_;
  std::string password_;
};

using Clock = std::function<std::chrono::steady_clock::time_point()>;

// Lifetime assumed when the token answer gives none.
constexpr auto kDefaultTokenLifetime = std::chrono::seconds(1800);
// Longer lifetimes are cut to this one, so that the expiry time cannot overflow.
constexpr auto kMaxTokenLifetime = std::chrono::hours(24 * 365);
// A token is renewed this long before it expires.
constexpr auto kTokenExpiryMargin = std::chrono::seconds(60);
// Bodies of failed token answers are quoted up to this many bytes.
constexpr size_t kTokenErrorBodyLimit = 300;

// OAuth2 client credentials with a cached bearer token. The lock is held across
// the check and any refresh, so concurrent requests share one token request.
class OAuthAuth : public Authenticator {
 public:
  OAuthAuth(std::string tokenURL, std::string clientID, std::string clientSecret,
            std::shared_ptr<net::HttpTransport> http, Clock now);
  util::Status ApplyAuth(net::HttpRequest& request) override;

 private:
  struct Token {
    std::string accessToken;
    std::chrono::steady_clock::time_point expiresAt;
  };
  // `ctx` is the cancellation of the request being authenticated.
  util::Result<std::string> getValidToken(const std::optional<util::Context>& ctx);
  util::Result<Token> fetchToken(const std::optional<util::Context>& ctx);

  std::string tokenURL_;
  std::string clientID_;
  std::string clientSecret_;
  std::shared_ptr<net::HttpTransport> http_;
  Clock now_;
  std::mutex mu_;
  std::optional<Token> token_;
};

}  // namespace sn
