#pragma once

#include <chrono>
#include <map>
#include <mutex>
#include <string>

#include "serve/clock.h"

namespace serve {

// Lets each client make `perMinute` requests a minute, with at most that many
// in a burst (a token bucket per client). Clients not seen for a minute are
// forgotten, so the table stays small. Safe to use from several requests.
class RateLimit {
 public:
  RateLimit(int perMinute, Clock now);
  // Whether `client` may go ahead; when not, `retryAfter` says when it may.
  bool Allow(const std::string& client, std::chrono::seconds& retryAfter);

 private:
  struct Bucket {
    double tokens;
    std::chrono::steady_clock::time_point at;
  };
  int perMinute_;
  Clock now_;
  std::mutex mu_;
  std::map<std::string, Bucket> buckets_;
};

}  // namespace serve
