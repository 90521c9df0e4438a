/*
 * Refills a client's tokens for the time since its last call, then spends one or works out the
 * wait.
 */
#include "serve/rate_limit.h"

#include <algorithm>
#include <cmath>

namespace serve {

namespace {
constexpr size_t kSweepAbove = 4096;  // clients held before the idle ones are swept
}

RateLimit::RateLimit(int perMinute, Clock now) : perMinute_(perMinute), now_(std::move(now)) {}

bool RateLimit::Allow(const std::string& client, std::chrono::seconds& retryAfter) {
  using namespace std::chrono;
  const auto at = now_();
  std::lock_guard<std::mutex> lock(mu_);
  if (buckets_.size() > kSweepAbove) {
    // A minute refills any bucket, so forgetting an idle one changes no answer.
    std::erase_if(buckets_, [&](const auto& kv) { return at - kv.second.at >= minutes(1); });
  }
  auto [it, fresh] = buckets_.try_emplace(client, Bucket{static_cast<double>(perMinute_), at});
  Bucket& b = it->second;
  if (!fresh) {
    const double elapsed = duration<double>(at - b.at).count();
    // At 30 a minute, 4 seconds add 4 * 30 / 60 = 2 tokens.
    b.tokens = std::min(static_cast<double>(perMinute_), b.tokens + elapsed * perMinute_ / 60.0);
    b.at = at;
  }
  if (b.tokens >= 1.0) {
    b.tokens -= 1.0;
    return true;
  }
  // Rounded up so that a whole token is there by then: at 30 a minute, 0.5 tokens gives 1 second.
  retryAfter = seconds(static_cast<long>(std::ceil((1.0 - b.tokens) * 60.0 / perMinute_)));
  return false;
}

}  // namespace serve
