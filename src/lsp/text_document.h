#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lsp {

// How the client counts characters within a line: UTF-16 code units (the
// protocol's default) or bytes of UTF-8, when the client offers it.
enum class PositionEncoding { Utf16, Utf8 };

// A place in a document as the protocol gives it: 0-based line, and the
// character offset in that line in the session's encoding.
struct Position {
  int64_t line = 0;
  int64_t character = 0;
  bool operator==(const Position&) const = default;
};

struct Range {
  Position start, end;
  bool operator==(const Range&) const = default;
};

// One open document's text, with where each line starts, so that positions
// and byte offsets convert without scanning the whole text. Lines end at
// "\n", "\r\n" or "\r", as the protocol counts them.
class TextDocument {
 public:
  TextDocument() = default;
  TextDocument(std::string text, int64_t version);

  const std::string& Text() const { return text_; }
  int64_t Version() const { return version_; }
  size_t LineCount() const { return lineStarts_.size(); }
  // The text of line `line` without its line break; empty past the end.
  std::string_view Line(size_t line) const;

  // The byte offset of `pos`. A character past the end of its line means the
  // line's end, as the protocol says; a line past the last one, or a negative
  // number, is not in the document.
  std::optional<size_t> OffsetOf(Position pos, PositionEncoding enc) const;
  // The position of a byte offset (clamped to the text).
  Position PositionOf(size_t offset, PositionEncoding enc) const;
  // The position of a 1-based line and 1-based column counted in characters
  // (code points), as the definition reader places records.
  Position PositionOfColumn(int line, int column, PositionEncoding enc) const;

  // Replaces `range` with `text` (a whole-document change when `range` is
  // empty); false, changing nothing, when the range is not in the document.
  bool Apply(const std::optional<Range>& range, std::string_view text, int64_t version, PositionEncoding enc);

 private:
  void indexLines();

  std::string text_;
  int64_t version_ = 0;
  std::vector<size_t> lineStarts_{0};
};

// The width of `text` in `enc`'s units.
int64_t Width(std::string_view text, PositionEncoding enc);

}  // namespace lsp
