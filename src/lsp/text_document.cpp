/*
 * Keeps a document's text with an index of its line starts, and converts between byte offsets and
 * the client's line and character positions. The index narrows each conversion to one line, which
 * is then walked character by character to count bytes or UTF-16 units. Each change of the text
 * must rebuild the index, as the constructor and Apply do.
 */
#include "lsp/text_document.h"

#include <algorithm>

namespace lsp {

namespace {

// The length of the UTF-8 sequence that starts with `lead`; 1 for a byte that
// starts none, so that damaged text still moves forward.
size_t sequenceLength(unsigned char lead) {
  // ASCII and stray continuation bytes (0x80 to 0xBF) both advance by one.
  if (lead < 0xC0) return 1;
  if (lead < 0xE0) return 2;
  if (lead < 0xF0) return 3;
  if (lead < 0xF8) return 4;
  return 1;
}

// The units one character starting at `lead` takes in `enc`.
int64_t unitsOf(unsigned char lead, size_t bytes, PositionEncoding enc) {
  if (enc == PositionEncoding::Utf8) return static_cast<int64_t>(bytes);
  // A four-byte sequence encodes a character above U+FFFF, which UTF-16 writes as a surrogate
  // pair; one cut short by the end of the text counts as 1.
  return (bytes == 4 && lead >= 0xF0) ? 2 : 1;
}

}  // namespace

// For "aé😀" this gives 1+2+4 = 7 in UTF-8 and 1+1+2 = 4 in UTF-16.
int64_t Width(std::string_view text, PositionEncoding enc) {
  if (enc == PositionEncoding::Utf8) return static_cast<int64_t>(text.size());
  int64_t units = 0;
  for (size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const size_t n = std::min(sequenceLength(lead), text.size() - i);
    units += unitsOf(lead, n, enc);
    i += n;
  }
  return units;
}

TextDocument::TextDocument(std::string text, int64_t version) : text_(std::move(text)), version_(version) {
  indexLines();
}

// The first entry is always 0, so even an empty text has one line. "a\r\nb\n" gives 0, 3 and 5,
// the last being an empty line.
void TextDocument::indexLines() {
  lineStarts_.assign(1, 0);
  const char* data = text_.data();
  const size_t size = text_.size();
  for (size_t i = 0; i < size; ++i) {
    const char c = data[i];
    if (c == '\n') {
      lineStarts_.push_back(i + 1);
    } else if (c == '\r') {
      if (i + 1 < size && data[i + 1] == '\n') ++i;
      lineStarts_.push_back(i + 1);
    }
  }
}

std::string_view TextDocument::Line(size_t line) const {
  if (line >= lineStarts_.size()) return {};
  const size_t start = lineStarts_[line];
  size_t end = line + 1 < lineStarts_.size() ? lineStarts_[line + 1] : text_.size();
  // Removes at most one break, since a '\r' or '\n' anywhere earlier would have ended the line
  // there.
  if (end > start && text_[end - 1] == '\n') --end;
  if (end > start && text_[end - 1] == '\r') --end;
  return std::string_view(text_).substr(start, end - start);
}

std::optional<size_t> TextDocument::OffsetOf(Position pos, PositionEncoding enc) const {
  if (pos.line < 0 || pos.character < 0) return std::nullopt;
  // The last line is the one after the last break, empty when the text ends in one.
  if (static_cast<uint64_t>(pos.line) >= lineStarts_.size()) return std::nullopt;
  const std::string_view line = Line(static_cast<size_t>(pos.line));
  const size_t start = lineStarts_[static_cast<size_t>(pos.line)];
  int64_t units = 0;
  size_t i = 0;
  // A position inside a character moves to its end: with UTF-16, character 1 on a line holding
  // only "😀" gives byte 4 of that line, so an edit never splits a sequence.
  while (i < line.size() && units < pos.character) {
    const auto lead = static_cast<unsigned char>(line[i]);
    const size_t n = std::min(sequenceLength(lead), line.size() - i);
    units += unitsOf(lead, n, enc);
    i += n;
  }
  return start + i;
}

Position TextDocument::PositionOf(size_t offset, PositionEncoding enc) const {
  offset = std::min(offset, text_.size());
  const auto after = std::upper_bound(lineStarts_.begin(), lineStarts_.end(), offset);
  const auto line = static_cast<size_t>(after - lineStarts_.begin()) - 1;
  const std::string_view text = Line(line);
  // An offset within a line break counts as the end of the line before it.
  const size_t within = std::min(offset - lineStarts_[line], text.size());
  return Position{static_cast<int64_t>(line), Width(text.substr(0, within), enc)};
}

Position TextDocument::PositionOfColumn(int line, int column, PositionEncoding enc) const {
  if (line <= 0) return Position{};
  // A line past the end is moved to the last one, where OffsetOf would refuse it.
  const auto index = std::min(static_cast<size_t>(line - 1), lineStarts_.size() - 1);
  const std::string_view text = Line(index);
  size_t i = 0;
  for (int c = 1; c < column && i < text.size(); ++c) {
    i += std::min(sequenceLength(static_cast<unsigned char>(text[i])), text.size() - i);
  }
  return Position{static_cast<int64_t>(index), Width(text.substr(0, i), enc)};
}

bool TextDocument::Apply(const std::optional<Range>& range, std::string_view text, int64_t version,
                         PositionEncoding enc) {
  if (!range) {
    text_.assign(text);
  } else {
    // Both ends are resolved against the old text before it changes, and a refusal leaves the
    // version untouched too.
    const auto start = OffsetOf(range->start, enc);
    const auto end = OffsetOf(range->end, enc);
    if (!start || !end || *end < *start) return false;
    text_.replace(*start, *end - *start, text);
  }
  version_ = version;
  indexLines();
  return true;
}

}  // namespace lsp
