/*
 * Colours text for the report, or only escapes it when Color is off. wrap does the work for the
 * colour helpers: it escapes the text first and then puts the codes around it, so the codes
 * themselves stay intact. colorValueWithPills cuts a value into pills and plain runs and colours
 * each separately.
 */
#include "render/options.h"

#include "util/text.h"

namespace render {

namespace {
constexpr int kRuleWidth = 64;
constexpr std::string_view kOpenPill = "\xe2\x80\xb9";   // "‹"
constexpr std::string_view kClosePill = "\xe2\x80\xba";  // "›"

// The piece is a string because the line-drawing characters take 3 bytes each in UTF-8; 64 of them
// make 192 bytes.
std::string repeat(std::string_view piece, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += piece;
  return out;
}
}  // namespace

std::string Options::wrap(std::initializer_list<std::string_view> codes, std::string_view s) const {
  if (!Color) return util::EscapeControls(s);
  std::string out;
  for (const std::string_view code : codes) out += code;
  // The reset ends every code at once, so coloured pieces are placed side by side, not nested.
  return out + util::EscapeControls(s) + util::ansi::kReset;
}

std::string Options::colorDoubleLine() const {
  return wrap({util::ansi::kBrightCyan}, repeat("\xe2\x95\x90", kRuleWidth));
}
std::string Options::colorSingleLine() const { return wrap({util::ansi::kCyan}, repeat("\xe2\x94\x80", kRuleWidth)); }

std::string Options::colorValueWithPills(std::string_view s) const {
  if (!Color) return util::EscapeControls(s);
  if (s.find(kOpenPill) == std::string_view::npos) return colorValue(s);
  std::string out;
  size_t i = 0;
  while (i < s.size()) {
    const size_t open = s.find(kOpenPill, i);
    if (open == std::string_view::npos) {
      out += colorValue(s.substr(i));
      break;
    }
    const size_t close = s.find(kClosePill, open + kOpenPill.size());
    // An opening mark with no closing one is not a pill, so the whole remainder is coloured as a
    // plain value.
    if (close == std::string_view::npos) {
      out += colorValue(s.substr(i));
      break;
    }
    // Skips the empty run before a pill that starts right at i, which would otherwise emit codes
    // around nothing.
    if (open > i) out += colorValue(s.substr(i, open - i));
    out += colorPill(s.substr(open, close + kClosePill.size() - open));
    i = close + kClosePill.size();
  }
  return out;
}

}  // namespace render
