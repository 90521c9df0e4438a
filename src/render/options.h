#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "util/ansi.h"

namespace render {

// The rendering switches and the colour helpers. With Color off every helper
// returns its text without colour, so no escape byte is ever written. Every
// helper shows control characters in its text as visible escapes
// (util::EscapeControls): the text comes from the instance and must not reach
// the terminal raw.
struct Options {
  bool ShowInputs = false;
  bool ShowValues = false;
  bool Color = false;

  std::string colorSection(std::string_view s) const { return wrap({util::ansi::kBold, util::ansi::kBrightCyan}, s); }
  std::string colorDoubleLine() const;
  std::string colorSingleLine() const;
  std::string bold(std::string_view s) const { return wrap({util::ansi::kBold}, s); }
  std::string dim(std::string_view s) const { return wrap({util::ansi::kDim}, s); }
  std::string colorLabel(std::string_view s) const { return wrap({util::ansi::kCyan}, s); }
  std::string cyan(std::string_view s) const { return wrap({util::ansi::kCyan}, s); }
  std::string red(std::string_view s) const { return wrap({util::ansi::kRed}, s); }
  std::string yellow(std::string_view s) const { return wrap({util::ansi::kYellow}, s); }
  std::string colorError(std::string_view s) const { return wrap({util::ansi::kBrightRed}, s); }
  std::string colorValue(std::string_view s) const { return wrap({util::ansi::kBrightGreen}, s); }
  std::string colorPill(std::string_view s) const { return wrap({util::ansi::kMagenta}, s); }
  std::string colorStepOrder(std::string_view s) const { return wrap({util::ansi::kBold, util::ansi::kWhite}, s); }
  std::string colorStepTag(std::string_view s) const { return wrap({util::ansi::kBold, util::ansi::kYellow}, s); }
  // Pills ("‹...›") in magenta, the rest in bright green.
  std::string colorValueWithPills(std::string_view s) const;

 private:
  std::string wrap(std::initializer_list<std::string_view> codes, std::string_view s) const;
};

}  // namespace render
