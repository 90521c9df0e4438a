/*
 * Reads the address to listen on, writes host and port back as text, and decides whether a
 * request's Host header names the served address. ParseListenAddress stores the host in lower case
 * with its loopback flag, and HostAllowed relies on both. The served port is passed to HostAllowed
 * separately, because the port in the address may be 0 until the system has picked one.
 */
#include "editor/address.h"

#include <charconv>

#include "util/loopback_host.h"
#include "util/text.h"

namespace editor {

namespace {

util::Error refuse(std::string_view text, const std::string& why) {
  return util::Error("address " + util::Quote(text) + ": " + why + " (give [host]:port, e.g. :3000 or 0.0.0.0:3000)");
}

bool isIPv4(std::string_view h) {
  int parts = 0;
  size_t i = 0;
  // "<=" lets the empty part after a final dot be seen: "1.2.3.4." would otherwise end with four
  // parts and pass.
  while (i <= h.size()) {
    const size_t dot = std::min(h.find('.', i), h.size());
    const std::string_view part = h.substr(i, dot - i);
    int v = -1;
    if (part.empty() || part.size() > 3 ||
        std::from_chars(part.data(), part.data() + part.size(), v).ptr != part.data() + part.size() || v > 255) {
      return false;
    }
    ++parts;
    i = dot + 1;
  }
  return parts == 4;
}

// Looks at the characters only and wants at least one colon; the grouping is not examined. A zone
// such as "%eth0" is refused because "%" is not in the set.
bool isIPv6(std::string_view h) {
  if (h.find(':') == std::string_view::npos) return false;
  return h.find_first_not_of("0123456789abcdefABCDEF:.") == std::string_view::npos;
}

bool isWildcard(std::string_view h) { return h == "0.0.0.0" || h == "::"; }

// The host part of a Host header and its port, or nothing usable.
bool splitHostHeader(std::string_view value, std::string& host, int& port) {
  size_t colon;
  if (!value.empty() && value.front() == '[') {
    const size_t close = value.find(']');
    if (close == std::string_view::npos) return false;
    host = std::string(value.substr(1, close - 1));
    if (close + 1 == value.size()) {
      // A Host header leaves the port out when it is HTTP's default, 80.
      port = 80;
      return true;
    }
    if (value[close + 1] != ':') return false;
    colon = close + 1;
  } else {
    colon = value.rfind(':');
    if (colon == std::string_view::npos) {
      host = std::string(value);
      port = 80;
      return true;
    }
    host = std::string(value.substr(0, colon));
    // The split is at the last colon, so a colon left in the host means an IPv6 address without
    // brackets, whose port cannot be told from its last group.
    if (host.find(':') != std::string::npos) return false;
  }
  const std::string_view digits = value.substr(colon + 1);
  if (digits.empty()) return false;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
  return ec == std::errc() && end == digits.data() + digits.size();
}

}  // namespace

util::Result<ListenAddress> ParseListenAddress(std::string_view text) {
  ListenAddress a;
  size_t colon;
  std::string host;
  if (!text.empty() && text.front() == '[') {
    const size_t close = text.find(']');
    if (close == std::string_view::npos || close + 1 >= text.size() || text[close + 1] != ':') {
      return refuse(text, "an IPv6 host needs brackets and a port");
    }
    host = std::string(text.substr(1, close - 1));
    if (!isIPv6(host)) return refuse(text, "not an IPv6 address");
    colon = close + 1;
  } else {
    colon = text.rfind(':');
    if (colon == std::string_view::npos) return refuse(text, "no port");
    host = std::string(text.substr(0, colon));
    if (host.find(':') != std::string::npos) return refuse(text, "an IPv6 host needs brackets");
  }
  const std::string_view digits = text.substr(colon + 1);
  int port = -1;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), port);
  // The end check refuses "3000x", ec refuses numbers too big for an int, and the range refuses
  // 70000.
  if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size() || port < 0 || port > 65535) {
    return refuse(text, "the port must be a number from 0 to 65535");
  }
  a.port = port;
  // Only ":port" gets here, as "[]" has already failed isIPv6. hostGiven and loopback keep their
  // defaults, false and true.
  if (host.empty()) {
    a.host = "127.0.0.1";
    return a;
  }
  if (host.find_first_of(" \t/\\@?#") != std::string::npos) return refuse(text, "not a host name");
  // HostAllowed compares with a lowered header by plain equality, so the stored host must be
  // lowered too.
  a.host = util::ToLower(host);
  a.hostGiven = true;
  a.loopback = util::IsLoopbackHost(a.host);
  return a;
}

std::string HostPort(std::string_view host, int port) {
  // A colon in the host means IPv6; the brackets keep its colons apart from the port's: "::1" and
  // 3000 give "[::1]:3000".
  const bool v6 = host.find(':') != std::string_view::npos;
  return (v6 ? "[" + std::string(host) + "]" : std::string(host)) + ":" + std::to_string(port);
}

bool HostAllowed(std::string_view hostHeader, const ListenAddress& addr, int port) {
  std::string host;
  int headerPort = 0;
  // The port must match whatever the host is, so a bare "localhost" passes only when the server is
  // on port 80.
  if (!splitHostHeader(hostHeader, host, headerPort) || headerPort != port) return false;
  host = util::ToLower(host);
  if (host == addr.host) return true;
  if (addr.loopback) return util::IsLoopbackHost(host);
  if (isWildcard(addr.host)) return host == "localhost" || isIPv4(host) || isIPv6(host);
  return false;
}

}  // namespace editor
