/*
 * Turns field values into display text, with fallbacks for empty ones, and writes aligned label
 * lines with control characters escaped.
 */
#include "render/field_format.h"

#include "util/text.h"

namespace render {

std::string orNone(std::string_view s) { return s.empty() ? "(none)" : std::string(s); }
std::string boolStr(bool b) { return b ? "true" : "false"; }
std::string yesNo(bool b) { return b ? "yes" : "no"; }
// Keeps the first 10 bytes, so "2024-01-31 08:15:00" becomes "2024-01-31"; shorter text is kept
// whole.
std::string formatDate(std::string_view s) { return std::string(s.substr(0, 10)); }
std::string orName(std::string_view label, std::string_view name) { return std::string(label.empty() ? name : label); }
std::string coalesce(std::initializer_list<std::string_view> values) {
  for (auto v : values) {
    if (!v.empty()) return std::string(v);
  }
  return "";
}

void printFieldC(std::ostream& w, std::string_view label, std::string_view value, const Options& opts) {
  std::string padded = std::string(label) + ":";
  // Padding comes before colouring, so colour codes don't count towards the width. "Name:" gets 9
  // spaces.
  if (padded.size() < 14) padded.append(14 - padded.size(), ' ');
  w << opts.colorLabel(padded) << " " << util::EscapeControls(value) << "\n";
}

}  // namespace render
