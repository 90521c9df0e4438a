#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>

#include "util/error.h"

namespace util {

// A cancellable context shared by the work of one command. Copies refer to
// the same state; a derived context is done when its parent is.
class Context {
 public:
  using Clock = std::chrono::steady_clock;

  // A context that is never cancelled and has no deadline.
  static Context Background();

  // A child that can be cancelled on its own.
  Context WithCancel() const;
  // A child that is done once `timeout` has passed.
  Context WithTimeout(Clock::duration timeout) const;

  // Cancels this context and every context derived from it. Safe from any thread.
  void Cancel() const;

  // The reason the context is done ("context canceled", "context deadline
  // exceeded"), or nothing while it is live.
  std::optional<Error> Err() const;
  bool Done() const { return Err().has_value(); }

 private:
  struct State {
    std::shared_ptr<State> parent;
    std::atomic<bool> cancelled{false};
    std::optional<Clock::time_point> deadline;
  };
  explicit Context(std::shared_ptr<State> s) : s_(std::move(s)) {}
  std::shared_ptr<State> s_;
};

}  // namespace util
