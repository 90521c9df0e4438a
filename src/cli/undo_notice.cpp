/*
 * Tells the user that a run's writes are being taken back, and keeps the context for a second
 * interrupt behind a mutex, so one thread can set it while another reads it.
 */
#include "cli/undo_notice.h"

#include <mutex>
#include <string>

namespace cli {

namespace {
// Interrupts are the process's; one watcher sets this before any command runs.
std::mutex gMu;
util::Context gSecond = util::Context::Background();
}  // namespace

util::Context SecondInterrupt() {
  std::lock_guard<std::mutex> lock(gMu);
  // Returned by value: a later `SetSecondInterrupt` replaces the stored context, not the one a
  // caller already has.
  return gSecond;
}

void SetSecondInterrupt(util::Context ctx) {
  std::lock_guard<std::mutex> lock(gMu);
  gSecond = std::move(ctx);
}

void SayUndoing(Io& io, const util::Context& ctx, size_t writes, std::optional<RunProgress>& progress) {
  if (progress) {
    progress->Finish();
    progress.reset();
  }
  // With no writes nothing is announced, but the progress is already gone.
  if (writes == 0) return;
  const std::string n = std::to_string(writes);
  if (ctx.Done()) {
    io.err << "Interrupted: taking back the " << n
           << " writes of this run. Press Ctrl+C again to stop the undo; the records left are then named.\n";
  } else {
    io.err << "The run failed: taking back the " << n
           << " writes of this run (Ctrl+C stops the undo; the records left are then named).\n";
  }
  io.err.flush();
}

}  // namespace cli
