/*
 * Reports a long run's count on standard error in one of two forms, chosen once in the
 * constructor: a bar when that stream is a terminal and the total is above zero, otherwise plain
 * lines. `Set` and `Finish` take the same mutex, so reports from several threads do not mix.
 */
#include "cli/run_progress.h"

#include <cstdio>

namespace cli {

RunProgress::RunProgress(Io& io, int total, std::function<std::string(int done)> barDescription, std::string unit,
                         bool color)
    : io_(io),
      total_(total),
      barDescription_(std::move(barDescription)),
      unit_(std::move(unit)),
      start_(std::chrono::steady_clock::now()),
      lastLine_(start_) {
  if (io.errIsTerminal && total > 0) {
    bar_.emplace(io.err, total, barDescription_(0), color, [&io] { return ErrColumns(io); });
  }
}

void RunProgress::Set(int done) {
  std::lock_guard<std::mutex> lock(mu_);
  if (bar_) {
    bar_->Describe(barDescription_(done));
    bar_->Set(done);
    return;
  }
  const auto now = std::chrono::steady_clock::now();
  // `lastLine_` starts at the construction time, so a run shorter than one interval prints no
  // line.
  if (now - lastLine_ < io_.progressEvery) return;
  lastLine_ = now;
  io_.err << done << " of " << total_ << " " << unit_ << " (" << ElapsedText(now - start_) << ")\n";
  io_.err.flush();
}

void RunProgress::Finish() {
  std::lock_guard<std::mutex> lock(mu_);
  if (bar_) bar_->Finish();
}

std::string ElapsedText(std::chrono::steady_clock::duration d) {
  const long long s = std::chrono::duration_cast<std::chrono::seconds>(d).count();
  char text[32];
  if (s < 60) {
    std::snprintf(text, sizeof text, "%llds", s);
  } else if (s < 3600) {
    std::snprintf(text, sizeof text, "%lldm %02llds", s / 60, s % 60);
  } else {
    // 3725 s gives 3725 / 3600 = 1 and 62 % 60 = 2, so "1h 02m".
    std::snprintf(text, sizeof text, "%lldh %02lldm", s / 3600, s / 60 % 60);
  }
  return text;
}

}  // namespace cli
