#include "sn/instance_url.h"

#include <curl/curl.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <optional>
#include <vector>

#include "util/text.h"

namespace sn {

namespace {

// The scheme before "://", or nothing when the text has none (a bare host,
// "host:port", "mailto:...").
std::string_view schemeOf(std::string_view url) {
  const size_t sep = url.find("://");
  if (sep == std::string_view::npos || sep == 0) return {};
  const std::string_view scheme = url.substr(0, sep);
  if (!std::isalpha(static_cast<unsigned char>(scheme[0]))) return {};
  for (const char c : scheme) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.') return {};
  }
  return scheme;
}

util::Error refuse(const std::string& what) {
  return util::Error(what + ", for example " + kInstanceURLExample);
}

// A value of 1 to `maxDigits` digits in `base`, or nothing.
std::optional<unsigned> parseField(std::string_view s, int base, size_t maxDigits) {
  if (s.empty() || s.size() > maxDigits) return std::nullopt;
  unsigned v = 0;
  for (const char c : s) {
    int d = -1;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
    if (d < 0) return std::nullopt;
    v = v * static_cast<unsigned>(base) + static_cast<unsigned>(d);
  }
  return v;
}

// Dotted-quad IPv4 in 127.0.0.0/8.
bool isLoopbackIPv4(std::string_view h) {
  const auto parts = util::Split(h, ".");
  if (parts.size() != 4) return false;
  for (const auto& p : parts) {
    const auto v = parseField(p, 10, 3);
    if (!v || *v > 255) return false;
  }
  return *parseField(parts[0], 10, 3) == 127;
}

// ::1 in any of its spellings (groups of hex digits, at most one "::").
bool isLoopbackIPv6(std::string_view h) {
  std::vector<unsigned> groups;
  auto take = [&groups](std::string_view side) {
    if (side.empty()) return true;
    for (const auto& g : util::Split(side, ":")) {
      const auto v = parseField(g, 16, 4);
      if (!v) return false;
      groups.push_back(*v);
    }
    return true;
  };
  const size_t gap = h.find("::");
  size_t zeros = 0;
  if (gap == std::string_view::npos) {
    if (!take(h)) return false;
  } else {
    if (h.find("::", gap + 1) != std::string_view::npos) return false;
    if (!take(h.substr(0, gap))) return false;
    const size_t left = groups.size();
    if (!take(h.substr(gap + 2))) return false;
    if (groups.size() > 7) return false;
    zeros = 8 - groups.size();
    groups.insert(groups.begin() + static_cast<std::ptrdiff_t>(left), zeros, 0);
  }
  if (groups.size() != 8) return false;
  return std::all_of(groups.begin(), groups.end() - 1, [](unsigned g) { return g == 0; }) && groups.back() == 1;
}

}  // namespace

bool IsLoopbackHost(std::string_view host) {
  std::string h = util::ToLower(host);
  if (h.size() >= 2 && h.front() == '[' && h.back() == ']') h = h.substr(1, h.size() - 2);
  return h == "localhost" || isLoopbackIPv4(h) || isLoopbackIPv6(h);
}

util::Result<InstanceAddress> CheckInstanceURL(const std::string& url) {
  const std::string scheme = util::ToLower(schemeOf(url));
  if (scheme.empty()) {
    return refuse("instance URL must start with https:// (or http://)");
  }
  if (scheme != "https" && scheme != "http") {
    return refuse("instance URL scheme " + util::Quote(scheme) +
                  " is not supported: use https:// (or http://)");
  }
  if (url.find_first_of("?#") != std::string::npos) {
    return refuse("instance URL must not contain a query (\"?\") or a fragment (\"#\"): give the address alone");
  }
  std::unique_ptr<CURLU, decltype(&curl_url_cleanup)> u(curl_url(), curl_url_cleanup);
  if (!u) return util::Error("cannot parse the instance URL");
  if (const CURLUcode rc = curl_url_set(u.get(), CURLUPART_URL, url.c_str(), 0); rc != CURLUE_OK) {
    if (rc == CURLUE_NO_HOST) return refuse("instance URL has no host");
    return refuse(std::string("instance URL is not valid (") + curl_url_strerror(rc) + ")");
  }
  char* host = nullptr;
  if (curl_url_get(u.get(), CURLUPART_HOST, &host, 0) != CURLUE_OK || host == nullptr || *host == '\0') {
    curl_free(host);
    return refuse("instance URL has no host");
  }
  InstanceAddress address;
  address.unencryptedRemote = scheme == "http" && !IsLoopbackHost(host);
  curl_free(host);
  return address;
}

}  // namespace sn
