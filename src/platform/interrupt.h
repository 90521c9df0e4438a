#pragma once

#include <functional>
#include <memory>

namespace platform {

// Watches for console interrupts (Ctrl+C, Ctrl+Break on Windows) and the
// termination signal. The first one runs `onInterrupt` on a background
// watcher thread; a second one while the first is handled ends the process at
// once with the default action, unless `onSecond` is given: then the second
// runs it (a command that cleans up after the first can stop cleaning up
// cleanly), and a third ends the process. Destroying the watcher releases
// the registration.
class InterruptWatcher {
 public:
  explicit InterruptWatcher(std::function<void()> onInterrupt, std::function<void()> onSecond = nullptr);
  ~InterruptWatcher();
  InterruptWatcher(const InterruptWatcher&) = delete;
  InterruptWatcher& operator=(const InterruptWatcher&) = delete;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

// Ignores SIGPIPE so that a peer closing a socket cannot end the process.
void IgnoreBrokenPipe();

}  // namespace platform
