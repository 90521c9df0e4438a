#pragma once

#include <string>
#include <string_view>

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

  std::string colorSection(std::string_view s) const { return wrap("\x1b[1m\x1b[96m", s); }
  std::string colorDoubleLine() const;
  std::string colorSingleLine() const;
  std::string bold(std::string_view s) const { return wrap("\x1b[1m", s); }
  std::string dim(std::string_view s) const { return wrap("\x1b[2m", s); }
  std::string colorLabel(std::string_view s) const { return wrap("\x1b[36m", s); }
  std::string cyan(std::string_view s) const { return wrap("\x1b[36m", s); }
  std::string red(std::string_view s) const { return wrap("\x1b[31m", s); }
  std::string yellow(std::string_view s) const { return wrap("\x1b[33m", s); }
  std::string colorError(std::string_view s) const { return wrap("\x1b[91m", s); }
  std::string colorValue(std::string_view s) const { return wrap("\x1b[92m", s); }
  std::string colorPill(std::string_view s) const { return wrap("\x1b[35m", s); }
  std::string colorStepOrder(std::string_view s) const { return wrap("\x1b[1m\x1b[37m", s); }
  std::string colorStepTag(std::string_view s) const { return wrap("\x1b[1m\x1b[33m", s); }
  // Pills ("‹...›") in magenta, the rest in bright green.
  std::string colorValueWithPills(std::string_view s) const;

 private:
  std::string wrap(const char* codes, std::string_view s) const;
};

}  // namespace render
