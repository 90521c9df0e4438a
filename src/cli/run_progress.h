#pragma once

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <string>

#include "cli/io.h"
#include "cli/progress_bar.h"

namespace cli {

// How far a long run (an export of many flows, the writes of a create or an
// update) is, on standard error. On a terminal, a bar redrawn in place; in a
// log or a CI job, where a bar would leave fragments, a plain line
// "37 of 512 flows exported (46s)" at most once per `Io::progressEvery`, so
// that a long run is never silent there. Workers may report from any thread.
class RunProgress {
 public:
  // `barDescription` gives the bar's text for a count done; `unit` names
  // what is counted in the plain line ("flows exported").
  RunProgress(Io& io, int total, std::function<std::string(int done)> barDescription, std::string unit, bool color);

  void Set(int done);
  // Erases the bar; the plain lines need no end.
  void Finish();

 private:
  Io& io_;
  int total_;
  std::function<std::string(int)> barDescription_;
  std::string unit_;
  std::mutex mu_;
  std::optional<ProgressBar> bar_;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point lastLine_;
};

// A time taken as a person reads it: "46s", "2m 05s", "1h 02m".
std::string ElapsedText(std::chrono::steady_clock::duration d);

}  // namespace cli
