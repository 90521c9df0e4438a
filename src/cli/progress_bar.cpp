#include "cli/progress_bar.h"
#include "cli/progress_bar_detail.h"

#include <utf8proc.h>

#include <algorithm>
#include <limits>
#include <utility>

#include "util/ansi.h"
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
constexpr Theme kColorTheme{"[green]\xe2\x94\x81[reset]", "[light_green]>[reset]", "[dark_gray]\xe2\x96\x91[reset]",
                            "[", "]"};
constexpr Theme kPlainTheme{"\xe2\x94\x81", ">", "\xe2\x96\x91", "[", "]"};
constexpr std::string_view kEllipsis = "...";
// A shortened description keeps at least one character before the "...";
// with less room it is left out.
constexpr size_t kMinDescription = 1 + kEllipsis.size();

size_t charWidth(int32_t cp) {
  if (cp < 0) return 1;
  const int w = utf8proc_charwidth(cp);
  return w > 0 ? static_cast<size_t>(w) : 0;
}

// Calls `visit(start, length, width)` for every piece of `s`: an SGR escape
// sequence (width 0) or one code point with its terminal width.
template <typename Visit>
void walkColumns(const std::string& s, Visit visit) {
  for (size_t i = 0; i < s.size();) {
    if (s[i] == '\x1b') {
      const size_t end = s.find('m', i);
      const size_t len = end == std::string::npos ? s.size() - i : end + 1 - i;
      visit(i, len, size_t{0});
      i += len;
      continue;
    }
    size_t len = 0;
    const int32_t cp = util::DecodeRune(s, i, len);
    visit(i, len, charWidth(cp));
    i += len;
  }
}

size_t displayWidth(const std::string& s) {
  size_t width = 0;
  walkColumns(s, [&](size_t, size_t, size_t w) { width += w; });
  return width;
}

// `s` cut to at most `width` columns, ending in "..."; escape sequences are
// kept, and with colour a reset follows so no colour runs on.
std::string cutToWidth(const std::string& s, size_t width, bool color) {
  const size_t room = width > kEllipsis.size() ? width - kEllipsis.size() : 0;
  std::string out;
  size_t used = 0;
  walkColumns(s, [&](size_t start, size_t len, size_t w) {
    if (used + w > room) {
      used = room + 1;  // nothing after a cut is taken, escapes included
      return;
    }
    used += w;
    out.append(s, start, len);
  });
  out.append(kEllipsis);
  if (color) out.append(util::ansi::kReset);
  return out;
}
}  // namespace

std::string detail::resolveColorMarkup(const std::string& text) {
  static const std::pair<const char*, const char*> kCodes[] = {{"[green]", util::ansi::kGreen},
                                                               {"[light_green]", util::ansi::kBrightGreen},
                                                               {"[dark_gray]", util::ansi::kDarkGray},
                                                               {"[cyan]", util::ansi::kCyan},
                                                               {"[reset]", util::ansi::kReset}};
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

ProgressBar::ProgressBar(std::ostream& out, int max, std::string description, bool color, std::function<int()> columns)
    : out_(out),
      max_(max),
      description_(std::move(description)),
      color_(color),
      columns_(std::move(columns)),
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

size_t ProgressBar::limit() const {
  if (!columns_) return std::numeric_limits<size_t>::max();
  // The last column stays free: a line that fills it wraps on some terminals.
  const int columns = columns_();
  return columns > 1 ? static_cast<size_t>(columns - 1) : 1;
}

std::string ProgressBar::Render() const {
  const Theme& t = color_ ? kColorTheme : kPlainTheme;
  const auto elapsed = std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start_);
  const std::string tail =
      " (" + std::to_string(current_) + "/" + std::to_string(max_) + ") [" + std::to_string(elapsed.count()) + "s]";
  // The bar keeps its cells unless the count and time alone would not fit beside them.
  const size_t fit = limit();
  const size_t ends = 2 + tail.size();
  const int cells = fit >= ends + kWidth ? kWidth : static_cast<int>(fit > ends ? fit - ends : 0);
  const size_t room = fit - std::min(fit, ends + static_cast<size_t>(cells));

  std::string description = color_ ? detail::resolveColorMarkup(description_) : description_;
  bool dropped = false;
  if (displayWidth(description) + 1 > room) {
    if (room >= kMinDescription + 1) {
      description = cutToWidth(description, room - 1, color_);
    } else {
      description.clear();
      dropped = true;
    }
  }

  const int filled = max_ > 0 ? current_ * cells / max_ : cells;
  std::string bar = t.left;
  for (int i = 0; i < cells; ++i) {
    if (i < filled - 1 || (i == filled - 1 && filled == cells)) {
      bar += t.filled;
    } else if (i == filled - 1) {
      bar += t.head;
    } else {
      bar += t.empty;
    }
  }
  bar += t.right;
  std::string line = dropped ? "" : description + " ";
  line.append(color_ ? detail::resolveColorMarkup(bar) : bar).append(tail);
  return line;
}

void ProgressBar::draw() {
  if (finished_) return;
  const std::string line = Render();
  const size_t width = displayWidth(line);
  // Blank what is left of a longer earlier line, but never past the terminal's edge.
  const size_t drawn = std::min(drawnWidth_, limit());
  out_ << "\r" << line;
  if (width < drawn) out_ << std::string(drawn - width, ' ');
  drawnWidth_ = std::max(drawnWidth_, width);
  out_.flush();
}

void ProgressBar::Finish() {
  if (finished_) return;
  current_ = max_;
  draw();
  out_ << "\r" << std::string(std::min(drawnWidth_, limit()), ' ') << "\r";
  out_.flush();
  finished_ = true;
}

}  // namespace cli
