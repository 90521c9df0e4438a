/*
 * Decides from the spelling of a host alone, without any name lookup, whether it means the local
 * machine. IsLoopbackHost lowers the case and strips brackets, then tries the name, the IPv4 form
 * and the IPv6 form in turn.
 */
#include "util/loopback_host.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "util/text.h"

namespace util {

namespace {

// A value of 1 to `maxDigits` digits in `base`, or nothing.
std::optional<unsigned> parseField(std::string_view s, int base, size_t maxDigits) {
  // The digit limit also rules out overflow: three decimal digits reach 999 at most, four hex
  // digits 65535.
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
  // Short forms such as 127.1 are refused.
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
    // One side of "::" may be empty, as the left one is in ::1.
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
    // Searching from gap + 1 also catches ":::".
    if (h.find("::", gap + 1) != std::string_view::npos) return false;
    if (!take(h.substr(0, gap))) return false;
    const size_t left = groups.size();
    if (!take(h.substr(gap + 2))) return false;
    // The "::" must stand for at least one group, and this keeps the subtraction below from
    // wrapping around. For 0:0::1 there are three groups, so five zeros go in after the second.
    if (groups.size() > 7) return false;
    zeros = 8 - groups.size();
    groups.insert(groups.begin() + static_cast<std::ptrdiff_t>(left), zeros, 0);
  }
  if (groups.size() != 8) return false;
  return std::all_of(groups.begin(), groups.end() - 1, [](unsigned g) { return g == 0; }) && groups.back() == 1;
}

}  // namespace

bool IsLoopbackHost(std::string_view host) {
  std::string h = ToLower(host);
  if (h.size() >= 2 && h.front() == '[' && h.back() == ']') h = h.substr(1, h.size() - 2);
  return h == "localhost" || isLoopbackIPv4(h) || isLoopbackIPv6(h);
}

}  // namespace util
