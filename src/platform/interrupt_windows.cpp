#include <windows.h>

#include <atomic>
#include <thread>

#include "platform/interrupt.h"
#include "platform/interrupt_detail.h"

namespace platform {

namespace {
HANDLE gEvent = nullptr;
HANDLE gSecondEvent = nullptr;  // set when a second interrupt is taken too
std::atomic<int> gCount{0};

BOOL WINAPI onConsoleEvent(DWORD type) { return detail::OnConsoleEvent(type) ? TRUE : FALSE; }
}  // namespace

bool detail::OnConsoleEvent(unsigned long type) {
  if (type != CTRL_C_EVENT && type != CTRL_BREAK_EVENT && type != CTRL_CLOSE_EVENT) return false;
  // A second interrupt while the first is handled falls through to the default
  // handler, which ends the process, unless the watcher takes a second one.
  const int n = gCount.fetch_add(1);
  if (n == 0) {
    SetEvent(gEvent);
    return true;
  }
  if (n == 1 && gSecondEvent != nullptr) {
    SetEvent(gSecondEvent);
    return true;
  }
  return false;
}

struct InterruptWatcher::Impl {
  HANDLE stop = nullptr;
  std::thread watcher;
};

InterruptWatcher::InterruptWatcher(std::function<void()> onInterrupt, std::function<void()> onSecond)
    : impl_(new Impl) {
  gCount = 0;
  gEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  gSecondEvent = onSecond ? CreateEventW(nullptr, TRUE, FALSE, nullptr) : nullptr;
  impl_->stop = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  // A process started in a new process group begins with Ctrl+C ignored;
  // this program wants it.
  SetConsoleCtrlHandler(nullptr, FALSE);
  SetConsoleCtrlHandler(onConsoleEvent, TRUE);
  HANDLE events[2] = {gEvent, impl_->stop};
  HANDLE seconds[2] = {gSecondEvent, impl_->stop};
  impl_->watcher = std::thread([events, seconds, cb = std::move(onInterrupt), second = std::move(onSecond)] {
    if (WaitForMultipleObjects(2, events, FALSE, INFINITE) != WAIT_OBJECT_0) return;
    cb();
    if (second && WaitForMultipleObjects(2, seconds, FALSE, INFINITE) == WAIT_OBJECT_0) second();
  });
}

InterruptWatcher::~InterruptWatcher() {
  SetConsoleCtrlHandler(onConsoleEvent, FALSE);
  SetEvent(impl_->stop);
  if (impl_->watcher.joinable()) impl_->watcher.join();
  CloseHandle(impl_->stop);
  CloseHandle(gEvent);
  gEvent = nullptr;
  if (gSecondEvent != nullptr) CloseHandle(gSecondEvent);
  gSecondEvent = nullptr;
}

void IgnoreBrokenPipe() {}

}  // namespace platform
