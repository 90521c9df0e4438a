#pragma once

#include <chrono>
#include <functional>
#include <ostream>
#include <string>

namespace cli {

// A one-line terminal progress bar: description, a 30-cell bar, the count and
// the elapsed time, redrawn in place with a carriage return. Colour markup such
// as "[green]" in the description and theme is turned into ANSI escapes only
// when colour is on. The line is kept narrower than the terminal, since a line
// that wraps cannot be redrawn in place: the description is shortened first,
// the count and time never.
class ProgressBar {
 public:
  static constexpr int kWidth = 30;

  // `columns` gives the terminal's width at each redraw; without it the line is never shortened.
  ProgressBar(std::ostream& out, int max, std::string description, bool color, std::function<int()> columns = nullptr);

  void Describe(std::string description);
  void Set(int current);
  // Completes the bar, then erases it from the line.
  void Finish();

  // The line as drawn now, with markup resolved (or none, colour off).
  std::string Render() const;

 private:
  void draw();
  // The widest line that fits the terminal now.
  size_t limit() const;

  std::ostream& out_;
  int max_;
  int current_ = 0;
  std::string description_;
  bool color_;
  std::function<int()> columns_;
  std::chrono::steady_clock::time_point start_;
  size_t drawnWidth_ = 0;
  bool finished_ = false;
};

// The progress callback's description for one stage.
std::string StageDescription(int stage, int total, const std::string& message, bool color);

}  // namespace cli
