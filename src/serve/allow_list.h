#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "util/error.h"

namespace serve {

// The instances a server beyond loopback may sign in to, from
// TAVRINE_SERVE_ALLOW: addresses separated by commas or white space
// ("https://acme.service-now.com, https://acme-dev.service-now.com"). An
// address matches when its scheme, host and port are the same (case aside,
// trailing "/" removed). Without it, a server beyond loopback reaches no
// instance, so that it cannot be used to probe the network it sits in.
class AllowList {
 public:
  static util::Result<AllowList> Parse(std::string_view text);
  bool Empty() const { return entries_.empty(); }
  bool Allows(const std::string& instance) const;
  const std::vector<std::string>& Entries() const { return entries_; }

 private:
  std::vector<std::string> entries_;  // normalised
};

// The form instance addresses are compared in: lower case, trailing "/" removed.
std::string ComparableInstance(std::string instance);

}  // namespace serve
