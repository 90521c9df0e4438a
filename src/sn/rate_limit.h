#pragma once

#include <chrono>

#include "sn/client.h"
#include "util/context.h"
#include "util/error.h"

namespace sn {

// A Table API request the instance refused with 429 (too many requests) is
// made again, after 2 seconds, then after 4; the third refusal is waited out
// 6 seconds and returned. The instance carried nothing out, so this is safe
// for writes as well as reads.
constexpr int kRateLimitedAttempts = 3;
constexpr std::chrono::seconds kRateLimitWaitStep{2};

template <class Attempt>
auto RetryRateLimited(const util::Context& ctx, const Client& client, Attempt attempt) -> decltype(attempt()) {
  for (int n = 1;; ++n) {
    auto result = attempt();
    if (result || !(result.error().Is(util::ErrorKind::Api) && result.error().apiStatus() == 429)) return result;
    client.RetryWait(ctx, kRateLimitWaitStep * n);
    if (n == kRateLimitedAttempts) return result;
  }
}

}  // namespace sn
