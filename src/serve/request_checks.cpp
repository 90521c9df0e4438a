/*
 * Works on header text alone and keeps no state, so callers pass in the header values and whether
 * the proxy is trusted.
 */
#include "serve/request_checks.h"

#include "util/text.h"

namespace serve {

namespace {

// "host[:port]" of an http(s) URL, or empty.
std::string_view authorityOf(std::string_view url) {
  for (std::string_view scheme : {"http://", "https://"}) {
    if (util::StartsWith(url, scheme)) {
      std::string_view rest = url.substr(scheme.size());
      return rest.substr(0, std::min(rest.find('/'), rest.size()));
    }
  }
  return {};
}

bool sameHost(std::string_view authority, std::string_view host) {
  return !authority.empty() && util::ToLower(std::string(authority)) == util::ToLower(std::string(host));
}

}  // namespace

bool SameOrigin(std::string_view host, std::string_view origin, std::string_view referer) {
  if (host.empty()) return false;
  // An Origin that was sent decides alone: "null" has no http scheme, yields an empty authority
  // and is refused without a look at the Referer.
  if (!origin.empty()) return sameHost(authorityOf(origin), host);
  return sameHost(authorityOf(referer), host);
}

std::string CookieNamed(std::string_view header, std::string_view name) {
  for (std::string_view part : util::Split(header, ";")) {
    part = util::TrimSpace(part);
    const size_t eq = part.find('=');
    // Split at the first "=", so a value may contain more of them; the first cookie of that name
    // wins.
    if (eq != std::string_view::npos && part.substr(0, eq) == name) return std::string(part.substr(eq + 1));
  }
  return {};
}

std::string ClientKey(std::string_view peer, std::string_view forwardedFor, bool trustProxy) {
  if (trustProxy && !forwardedFor.empty()) {
    const size_t comma = forwardedFor.rfind(',');
    const std::string_view last = comma == std::string_view::npos ? forwardedFor : forwardedFor.substr(comma + 1);
    if (!util::TrimSpace(last).empty()) return std::string(util::TrimSpace(last));
  }
  return std::string(peer);
}

}  // namespace serve
