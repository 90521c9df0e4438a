#pragma once

#include <string>

#include "util/error.h"

namespace sn {

// What an accepted instance address says about the connection to it.
struct InstanceAddress {
  // Plain http:// to a host other than this machine: credentials would cross
  // the network unencrypted.
  bool unencryptedRemote = false;
};

// The form an instance address is expected in, named in every refusal.
constexpr const char* kInstanceURLExample = "https://dev12345.service-now.com";

// Accepts only an http:// or https:// address with a host and without a query
// or a fragment (either would swallow the API paths appended to the address).
// Nothing is sent anywhere: callers check the address before the first request.
util::Result<InstanceAddress> CheckInstanceURL(const std::string& url);

}  // namespace sn
