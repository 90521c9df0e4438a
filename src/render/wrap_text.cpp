/*
 * Breaks text into lines greedily: each source line is cut into words, which join the current line
 * until the next one would not fit.
 */
#include "render/wrap_text.h"

#include "util/text.h"

namespace render {

std::vector<std::string> wrapText(std::string_view text, size_t width) {
  std::vector<std::string> lines;
  for (std::string_view piece : util::Split(text, "\n")) {
    piece = util::TrimSpace(piece);
    // A blank source line becomes an empty output line.
    if (piece.empty()) {
      lines.emplace_back();
      continue;
    }
    std::string line;
    size_t i = 0;
    while (i < piece.size()) {
      // Skip a run of white space, then take one word.
      size_t len = 0;
      while (i < piece.size() && util::IsUnicodeSpace(util::DecodeRune(piece, i, len))) i += len;
      const size_t start = i;
      while (i < piece.size() && !util::IsUnicodeSpace(util::DecodeRune(piece, i, len))) i += len;
      if (i == start) break;
      const std::string_view word = piece.substr(start, i - start);
      // With width 5, "ab cd ef" gives "ab cd" (2 + 1 + 2 = 5) and "ef".
      if (line.empty()) {
        line = word;
      } else if (line.size() + 1 + word.size() <= width) {
        line += " ";
        line += word;
      } else {
        lines.push_back(line);
        line = word;
      }
    }
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

}  // namespace render
