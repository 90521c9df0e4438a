/*
 * Puts an Authorization header on outgoing requests, either from a user name and password or from
 * an OAuth2 access token. The OAuth2 path keeps one token in memory and asks the token endpoint
 * for another when the clock reaches its expiry. fetchToken does the exchange and works out the
 * expiry, while getValidToken decides whether it is needed and stores the result under mu_.
 */
#include "sn/auth.h"

#include <sodium.h>

#include <cstdint>

#include <nlohmann/json.hpp>

#include "util/json_read.h"
#include "util/text.h"

namespace sn {

std::string BasicAuthHeader(const std::string& user, const std::string& password) {
  const std::string plain = user + ":" + password;
  // The encoded length counts a closing NUL: "a:b" needs 5 characters for "YTpi", and the resize
  // below cuts the string back to 4.
  std::string out(sodium_base64_encoded_len(plain.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(plain.data()), plain.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  out.resize(out.find('\0'));
  return "Basic " + out;
}

util::Status BasicAuth::ApplyAuth(net::HttpRequest& request) {
  request.SetHeader("Authorization", BasicAuthHeader(username_, password_));
  return {};
}

OAuthAuth::OAuthAuth(std::string tokenURL, std::string clientID, std::string clientSecret,
                     std::shared_ptr<net::HttpTransport> http, Clock now)
    : tokenURL_(std::move(tokenURL)),
      clientID_(std::move(clientID)),
      clientSecret_(std::move(clientSecret)),
      http_(std::move(http)),
      now_(std::move(now)) {}

util::Status OAuthAuth::ApplyAuth(net::HttpRequest& request) {
  // The token fetch inherits request.ctx, so the caller must set it before asking for
  // authentication.
  auto token = getValidToken(request.ctx);
  if (!token) return token.error();
  request.SetHeader("Authorization", "Bearer " + *token);
  return {};
}

util::Result<std::string> OAuthAuth::getValidToken(const std::optional<util::Context>& ctx) {
  // Held during the fetch as well, so requests that arrive meanwhile wait and then find the new
  // token instead of each fetching their own. A failed fetch leaves token_ unchanged, and the next
  // call tries again.
  std::lock_guard<std::mutex> lock(mu_);
  if (token_ && now_() < token_->expiresAt) return token_->accessToken;
  auto fresh = fetchToken(ctx);
  if (!fresh) return fresh.error();
  token_ = *fresh;
  return token_->accessToken;
}

util::Result<OAuthAuth::Token> OAuthAuth::fetchToken(const std::optional<util::Context>& ctx) {
  // Cancelled with the request it authenticates: an interrupt must not wait
  // for the token endpoint. The client's timeout bounds it as well.
  net::HttpRequest req;
  req.ctx = ctx;
  req.method = "POST";
  req.url = tokenURL_;
  req.body = "grant_type=client_credentials";
  req.SetHeader("Content-Type", "application/x-www-form-urlencoded");
  req.SetHeader("Accept", "application/json");
  req.SetHeader("Authorization", BasicAuthHeader(clientID_, clientSecret_));

  auto resp = http_->Send(req);
  if (!resp) return resp.error().Wrap("OAuth2 token request failed");
  if (resp->bodyError) return resp->bodyError->Wrap("read OAuth2 token response");
  if (resp->status != 200) {
    return util::Error("OAuth2 token request failed (HTTP " + std::to_string(resp->status) +
                       "): " + util::CutWithEllipsis(resp->body, kTokenErrorBodyLimit));
  }
  auto doc = util::ParseJson(resp->body);
  if (!doc) return doc.error().Wrap("decode OAuth2 token response");
  const nlohmann::json& j = *doc;
  if (!j.is_object()) {
    return util::Error("decode OAuth2 token response: cannot unmarshal " + std::string(j.type_name()) +
                       " into token response");
  }
  std::string accessToken;
  int64_t expiresIn = 0;
  // A missing or null member passes here; one of another type is an error, even for token_type and
  // scope, whose values are not used.
  for (const char* key : {"access_token", "token_type", "scope"}) {
    auto it = j.find(key);
    if (it != j.end() && !it->is_null() && !it->is_string()) {
      return util::Error(std::string("decode OAuth2 token response: member \"") + key + "\" is not a string");
    }
  }
  if (auto it = j.find("access_token"); it != j.end() && it->is_string()) {
    accessToken = it->get<std::string>();
  }
  if (auto it = j.find("expires_in"); it != j.end() && !it->is_null()) {
    if (!it->is_number_integer()) {
      return util::Error("decode OAuth2 token response: member \"expires_in\" is not an integer");
    }
    // Above the signed range only an unsigned 64-bit value fits; it is cut below.
    expiresIn = it->is_number_unsigned() && it->get<uint64_t>() > static_cast<uint64_t>(INT64_MAX) ? INT64_MAX
                                                                                                   : it->get<int64_t>();
  }
  // Catches a missing, null or empty access_token alike, since all three leave the string empty.
  if (accessToken.empty()) return util::Error("OAuth2 token response missing access_token field");

  // Compared in seconds before any conversion: a huge lifetime must not overflow.
  std::chrono::nanoseconds lifetime = kDefaultTokenLifetime;
  // An expires_in that is missing, null, zero or negative keeps the default lifetime, and one at
  // or above the maximum is cut to it.
  if (expiresIn > 0) {
    lifetime = expiresIn >= std::chrono::seconds(kMaxTokenLifetime).count()
                   ? std::chrono::nanoseconds(kMaxTokenLifetime)
                   : std::chrono::nanoseconds(std::chrono::seconds(expiresIn));
  }
  const auto now = now_();
  Token t;
  t.accessToken = std::move(accessToken);
  // Renews ahead of the real expiry by the margin. A lifetime no longer than the margin would
  // leave nothing after the subtraction, so it is halved instead: 20 seconds, if within the
  // margin, gives 10 seconds of use.
  t.expiresAt = lifetime > kTokenExpiryMargin ? now + lifetime - kTokenExpiryMargin : now + lifetime / 2;
  return t;
}

}  // namespace sn
