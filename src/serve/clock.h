#pragma once

#include <chrono>
#include <functional>

namespace serve {

// The server's clock; tests move it by hand to expire sessions and limits.
using Clock = std::function<std::chrono::steady_clock::time_point()>;

inline Clock SteadyClock() {
  return [] { return std::chrono::steady_clock::now(); };
}

}  // namespace serve
