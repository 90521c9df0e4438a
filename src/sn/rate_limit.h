#pragma once

#include <chrono>

#include "sn/client.h"
#include "util/context.h"
#include "util/error.h"

namespace sn {

// A Table API request the instance refused with 429 (too many requests) is
// made again, after 2 seconds, then after 4; the third refusal is waited out
// 6 seconds and returned. The instance carried nothing out, so this is safe
// for writes as well as reads. While one request waits, every other request of
// the same client waits with it before it is sent: the instance's limit is
// the client's, not one request's.
constexpr int kRateLimitedAttempts = 3;
constexpr std::chrono::seconds kRateLimitWaitStep{2};

template <class Attempt>
auto RetryRateLimited(const util::Context& ctx, const Client& client, Attempt attempt) -> decltype(attempt()) {
  for (int n = 1;; ++n) {
    client.AwaitRateLimit(ctx);
    auto result = attempt();
    if (result || !(result.error().Is(util::ErrorKind::Api) && result.error().apiStatus() == 429)) return result;
    client.RateLimitedWait(ctx, kRateLimitWaitStep * n);
    if (n == kRateLimitedAttempts) return result;
  }
}

}  // namespace sn
