#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

#include "platform/interrupt.h"

namespace platform {

namespace {
int gWakeFd = -1;

void onSignal(int) {
  // SA_RESETHAND restored the default action, so a second signal ends the process.
  const int saved = errno;
  const char b = 'i';
  if (gWakeFd >= 0) (void)!write(gWakeFd, &b, 1);
  errno = saved;
}
}  // namespace

struct InterruptWatcher::Impl {
  int fds[2] = {-1, -1};
  struct sigaction oldInt {
  }, oldTerm{};
  std::thread watcher;
};

InterruptWatcher::InterruptWatcher(std::function<void()> onInterrupt, std::function<void()> onSecond)
    : impl_(new Impl) {
  if (pipe(impl_->fds) != 0) return;
  fcntl(impl_->fds[1], F_SETFL, O_NONBLOCK);
  gWakeFd = impl_->fds[1];
  struct sigaction sa {};
  sa.sa_handler = onSignal;
  sigemptyset(&sa.sa_mask);
  // Without a second callback, SA_RESETHAND lets a second signal end the process.
  sa.sa_flags = onSecond ? SA_RESTART : SA_RESETHAND | SA_RESTART;
  sigaction(SIGINT, &sa, &impl_->oldInt);
  sigaction(SIGTERM, &sa, &impl_->oldTerm);
  const int readFd = impl_->fds[0];
  impl_->watcher = std::thread([readFd, cb = std::move(onInterrupt), second = std::move(onSecond)] {
    char b = 0;
    int seen = 0;
    while (true) {
      const ssize_t n = read(readFd, &b, 1);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0 || b == 'q') return;  // 'q': the watcher is being released
      if (++seen == 1) {
        cb();
        if (!second) return;
        continue;
      }
      // A third signal ends the process.
      signal(SIGINT, SIG_DFL);
      signal(SIGTERM, SIG_DFL);
      second();
      return;
    }
  });
}

InterruptWatcher::~InterruptWatcher() {
  if (impl_->fds[0] < 0) return;
  sigaction(SIGINT, &impl_->oldInt, nullptr);
  sigaction(SIGTERM, &impl_->oldTerm, nullptr);
  gWakeFd = -1;
  const char q = 'q';
  (void)!write(impl_->fds[1], &q, 1);
  if (impl_->watcher.joinable()) impl_->watcher.join();
  close(impl_->fds[0]);
  close(impl_->fds[1]);
}

void IgnoreBrokenPipe() { signal(SIGPIPE, SIG_IGN); }

}  // namespace platform
