/*
 * Reads one framed message at a time, hands it to the Session, and stops on exit, on ended or
 * unreadable input, or on a failed write. With a debounce above zero a timer thread shares that
 * Session, and one mutex covers its use while both threads run. The mutex is not held during the
 * blocking read, which is when the timer gets to publish.
 */
#include "lsp/server.h"

#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>

#include "lsp/framing.h"
#include "lsp/outbox.h"

namespace lsp {

namespace {

// Publishes diagnostics as they fall due, on its own thread, while the
// reading thread waits for the client's next message.
class DiagnosticsTimer {
 public:
  DiagnosticsTimer(Session& session, std::mutex& mutex) : session_(session), mutex_(mutex) {
    thread_ = std::thread([this] { run(); });
  }
  ~DiagnosticsTimer() {
    {
      // Setting the flag under the mutex keeps it from falling between the loop's test and its
      // wait, where the wake-up would be lost and join() would hang.
      const std::lock_guard<std::mutex> lock(mutex_);
      stop_ = true;
    }
    wake_.notify_one();
    thread_.join();
  }
  DiagnosticsTimer(const DiagnosticsTimer&) = delete;
  DiagnosticsTimer& operator=(const DiagnosticsTimer&) = delete;

  // Called with the mutex held, after a message that may have scheduled some.
  void Poke() { wake_.notify_one(); }

 private:
  void run() {
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stop_) {
      const auto next = session_.PublishDue(Clock::now());
      if (next) {
        // Waiting releases the mutex, and an early or spurious wake only recomputes the next due
        // time.
        wake_.wait_until(lock, *next);
      } else {
        wake_.wait(lock);
      }
    }
  }

  Session& session_;
  std::mutex& mutex_;
  std::condition_variable wake_;
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace

int Serve(std::istream& in, std::ostream& out, const SessionOptions& options, std::ostream* log) {
  Outbox outbox(out);
  Session session(outbox, options, log);
  std::mutex mutex;
  const bool immediate = options.debounce.count() <= 0;
  std::unique_ptr<DiagnosticsTimer> timer;
  if (!immediate) timer = std::make_unique<DiagnosticsTimer>(session, mutex);
  for (;;) {
    Frame frame = ReadFrame(in);
    if (frame.kind == FrameKind::End || frame.kind == FrameKind::Broken) {
      if (frame.kind == FrameKind::Broken && log != nullptr) {
        *log << "tavrine --lsp: the client's messages cannot be read: " << frame.body << "\n" << std::flush;
      }
      break;
    }
    const std::lock_guard<std::mutex> lock(mutex);
    if (frame.kind == FrameKind::TooLarge) {
      session.RefuseTooLarge(frame.length);
    } else {
      session.Handle(frame.body);
    }
    if (session.Exited() || outbox.Failed()) break;
    if (immediate) {
      (void)session.PublishDue(Clock::time_point::max());  // nothing waits: the next message comes first
    } else {
      timer->Poke();
    }
  }
  // The loop's lock is released by now, which the timer's destructor needs: it takes the same
  // mutex before joining.
  timer.reset();
  return session.Exited() ? session.ExitCode() : 1;
}

}  // namespace lsp
