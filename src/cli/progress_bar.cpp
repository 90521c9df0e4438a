#include "cli/progress_bar.h"

#include <utility>

#include "util/text.h"

namespace cli {

namespace {
struct Theme {
  const char* filled;
  const char* head;
  const char* empty;
  const char* left;
  const char* right;
};
constexpr Theme kColorTheme{"[green]\xe2\x94\x81[reset]", "[light_green]>[reset]",
                            "[dark_gray]\xe2\x96\x91[reset]", "[", "]"};
constexpr Theme kPlainTheme{"\xe2\x94\x81", ">", "\xe2\x96\x91", "[", "]"};

size_t displayWidth(const std::string& s) {
  size_t width = 0;
  bool inEscape = false;
  for (size_t i = 0; i < s.size();) {
    size_t len = 0;
    const int32_t cp = util::DecodeRune(s, i, len);
    i += len;
    if (inEscape) {
      if (cp == 'm') inEscape = false;
      continue;
    }
    if (cp == 0x1b) {
      inEscape = true;
      continue;
    }
    ++width;
  }
  return width;
}
}  // namespace

std::string ResolveColorMarkup(const std::string& text) {
  static const std::pair<const char*, const char*> kCodes[] = {
      {"[green]", "\x1b[32m"},     {"[light_green]", "\x1b[92m"}, {"[dark_gray]", "\x1b[90m"},
      {"[cyan]", "\x1b[36m"},      {"[reset]", "\x1b[0m"}};
  std::string out;
  for (size_t i = 0; i < text.size();) {
    bool replaced = false;
    if (text[i] == '[') {
      for (const auto& [word, code] : kCodes) {
        if (text.compare(i, std::char_traits<char>::length(word), word) == 0) {
          out += code;
          i += std::char_traits<char>::length(word);
          replaced = true;
          break;
        }
      }
    }
    if (!replaced) out.push_back(text[i++]);
  }
  return out;
}

std::string StageDescription(int stage, int total, const std::string& message, bool color) {
  std::string out = color ? "[cyan][" : "[";
  out.append(std::to_string(stage)).append("/").append(std::to_string(total)).append("]");
  out.append(color ? "[reset] " : " ").append(message);
  return out;
}

ProgressBar::ProgressBar(std::ostream& out, int max, std::string description, bool color)
    : out_(out),
      max_(max),
      description_(std::move(description)),
      color_(color),
      start_(std::chrono::steady_clock::now()) {
  draw();
}

void ProgressBar::Describe(std::string description) {
  description_ = std::move(description);
  draw();
}

void ProgressBar::Set(int current) {
  current_ = current < 0 ? 0 : (current > max_ ? max_ : current);
  draw();
}

std::string ProgressBar::Render() const {
  const Theme& t = color_ ? kColorTheme : kPlainTheme;
  const int filled = max_ > 0 ? current_ * kWidth / max_ : kWidth;
  std::string bar = t.left;
  for (int i = 0; i < kWidth; ++i) {
    if (i < filled - 1 || (i == filled - 1 && filled == kWidth)) {
      bar += t.filled;
    } else if (i == filled - 1) {
      bar += t.head;
    } else {
      bar += t.empty;
    }
  }
  bar += t.right;
  const auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(
      std::chrono::steady_clock::now() - start_);
  std::string line = description_;
  line.append(" ").append(bar).append(" (").append(std::to_string(current_)).append("/");
  line.append(std::to_string(max_)).append(") [").append(std::to_string(elapsed.count())).append("s]");
  return color_ ? ResolveColorMarkup(line) : line;
}

void ProgressBar::draw() {
  if (finished_) return;
  const std::string line = Render();
  const size_t width = displayWidth(line);
  out_ << "\r" << line;
  if (width < drawnWidth_) out_ << std::string(drawnWidth_ - width, ' ');
  drawnWidth_ = std::max(drawnWidth_, width);
  out_.flush();
}

void ProgressBar::Finish() {
  if (finished_) return;
  current_ = max_;
  draw();
  out_ << "\r" << std::string(drawnWidth_, ' ') << "\r";
  out_.flush();
  finished_ = true;
}

}  // namespace cli
