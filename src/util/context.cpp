/*
 * Implements cancellation as a chain of shared states, each holding its parent. Cancelling sets a
 * flag on one state only; derived contexts notice it when Err walks from their own state up to the
 * root.
 */
#include "util/context.h"

namespace util {

namespace {

// The errors of a context that is done, recognised by their kind.
Error errCancelled() { return Error("context canceled", ErrorKind::Cancelled); }
Error errDeadlineExceeded() { return Error("context deadline exceeded", ErrorKind::DeadlineExceeded); }

}  // namespace

Context Context::Background() { return Context(std::make_shared<State>()); }

Context Context::WithCancel() const {
  auto s = std::make_shared<State>();
  s->parent = s_;
  return Context(s);
}

Context Context::WithTimeout(Clock::duration timeout) const {
  auto s = std::make_shared<State>();
  s->parent = s_;
  // A timeout longer than the parent's cannot extend it, because Err checks the parent's deadline
  // too.
  s->deadline = Clock::now() + timeout;
  return Context(s);
}

void Context::Cancel() const { s_->cancelled.store(true); }

std::optional<Error> Context::Err() const {
  for (const State* s = s_.get(); s != nullptr; s = s->parent.get()) {
    if (s->cancelled.load()) return errCancelled();
    if (s->deadline && Clock::now() >= *s->deadline) return errDeadlineExceeded();
  }
  return std::nullopt;
}

}  // namespace util
