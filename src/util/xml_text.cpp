/*
 * Escapes text for XML in two passes: control characters and stray bytes become visible escapes
 * first, so the second pass meets valid UTF-8 whose only control characters are line feeds.
 */
#include "util/xml_text.h"

#include "util/text.h"

namespace util {

std::string XmlEscape(std::string_view s) {
  const std::string visible = EscapeControlsKeepLines(s);
  std::string out;
  out.reserve(visible.size());
  for (size_t i = 0; i < visible.size();) {
    size_t len = 0;
    const int32_t cp = DecodeRune(visible, i, len);
    switch (cp) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      case '\n': out += "&#10;"; break;
      // Both are valid UTF-8 and not controls, so the first pass leaves them.
      case 0xFFFE:
      case 0xFFFF: AppendRune(out, 0xFFFD); break;
      default: out.append(visible, i, len);
    }
    i += len;
  }
  return out;
}

}  // namespace util
