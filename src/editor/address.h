#pragma once

#include <string>
#include <string_view>

#include "util/error.h"

namespace editor {

// Where the editor listens, read from "[host]:port".
struct ListenAddress {
  std::string host;        // as bound; "127.0.0.1" when the text names none
  int port = 0;            // 0: a free port the system picks
  bool hostGiven = false;  // the text wrote the host out
  bool loopback = true;    // only this machine can connect
};

// Reads ":3000", "127.0.0.1:3000", "0.0.0.0:3000", "[::1]:3000",
// "localhost:3000". A host that is left out means loopback only.
util::Result<ListenAddress> ParseListenAddress(std::string_view text);

// "host:port" as written in a URL or a Host header ("[::1]:3000").
std::string HostPort(std::string_view host, int port);

// Whether a request's Host header names the address served on `port`: the
// bound host itself, and for a loopback server also localhost, 127.0.0.1 and
// [::1]; for a server on every interface (0.0.0.0, ::) an IP address or
// localhost, never another name, so a name that a foreign DNS server points
// at this machine is refused.
bool HostAllowed(std::string_view hostHeader, const ListenAddress& addr, int port);

}  // namespace editor
