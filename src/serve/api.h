#pragma once

#include <compare>
#include <string>
#include <string_view>
#include <vector>

#include "serve/settings.h"

namespace serve {

// The name of the session cookie.
inline constexpr std::string_view kSessionCookie = "tavrine_session";
// The header that carries a session's CSRF token.
inline constexpr std::string_view kCsrfHeader = "X-CSRF-Token";
// Where the API lives.
inline constexpr std::string_view kApiPrefix = "/api/v1";

// One endpoint of the API as the OpenAPI document names it: "GET",
// "/flows/{sys_id}" (below kApiPrefix).
struct RouteName {
  std::string method;
  std::string path;
  bool operator==(const RouteName&) const = default;
  auto operator<=>(const RouteName&) const = default;
};

// The endpoints a server in `mode` answers, from the table they are added from.
std::vector<RouteName> ApiRoutes(Mode mode);

// The text of the embedded OpenAPI document (generated from serve/openapi.json).
std::string_view OpenAPIDocument();

}  // namespace serve
