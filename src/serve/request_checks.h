#pragma once

#include <string>
#include <string_view>

namespace serve {

// Whether a state-changing request comes from a page of this server: its
// Origin header names the host the request was sent to (its Host header), or,
// when a browser sent no Origin, its Referer does. A request with neither is
// refused, so a form on another site cannot post here.
bool SameOrigin(std::string_view host, std::string_view origin, std::string_view referer);

// The value of the cookie `name` in a Cookie header, or empty.
std::string CookieNamed(std::string_view cookieHeader, std::string_view name);

// The client a per-client limit counts against: the peer's address, or
// behind a trusted proxy the last address it added to X-Forwarded-For.
std::string ClientKey(std::string_view peer, std::string_view forwardedFor, bool trustProxy);

}  // namespace serve
