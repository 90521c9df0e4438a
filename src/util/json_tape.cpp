#include "util/json_tape.h"

#include <algorithm>
#include <cstring>

namespace util {

namespace {

// Whether the last byte before any trailing white space can end a JSON value
// ("}", "]", a string's quote, a digit, or the "e" or "l" of true, false and
// null). A text cut short mostly fails here, before its index is built.
bool endsLikeJson(std::string_view text) {
  const size_t last = text.find_last_not_of(" \t\r\n");
  if (last == std::string_view::npos) return true;  // no value at all: the parser says so
  const char c = text[last];
  return c == '}' || c == ']' || c == '"' || (c >= '0' && c <= '9') || c == 'e' || c == 'l';
}

}  // namespace

PaddedText::PaddedText(size_t capacity)
    : buf_(std::make_unique_for_overwrite<char[]>(capacity + simdjson::SIMDJSON_PADDING)), capacity_(capacity) {
  resize(0);
}

void PaddedText::resize(size_t size) {
  size_ = std::min(size, capacity_);
  std::memset(buf_.get() + size_, 0, simdjson::SIMDJSON_PADDING);
}

std::optional<simdjson::dom::element> JsonTape::Parse(std::string_view text) { return parse(text, false); }

std::optional<simdjson::dom::element> JsonTape::Parse(const PaddedText& text) {
  return parse(text.view(), text.capacity() > 0);
}

std::optional<simdjson::dom::element> JsonTape::parse(std::string_view text, bool padded) {
  // nlohmann-json, the reader a text falls back to, reads up to the first
  // NUL byte, so a text holding one is never judged here.
  const bool holdsNul = std::memchr(text.data(), 0, text.size()) != nullptr;
  notJson_ = !holdsNul && !endsLikeJson(text);
  if (notJson_) return std::nullopt;
  const std::optional<std::string> repaired = RepairLoneSurrogates(text);
  if (repaired) {
    text = *repaired;
    padded = false;
  }
  // simdjson takes an array or object that holds a scalar as one level
  // deeper than an empty one, so some texts of exactly the deepest nesting
  // allowed fall to the caller's own reader; none nested deeper passes.
  if (parser_.allocate(text.size(), kMaxJsonDepth) != simdjson::SUCCESS) return std::nullopt;
  simdjson::dom::element root;
  const simdjson::error_code error = parser_.parse(text.data(), text.size(), !padded).get(root);
  if (error == simdjson::SUCCESS) return root;
  // Errors of the text itself, which no JSON reader takes. A text that
  // starts with a byte order mark is left to nlohmann-json, which skips it.
  const bool bom = text.substr(0, 3) == "\xEF\xBB\xBF";
  switch (error) {
    case simdjson::EMPTY:
    case simdjson::UNCLOSED_STRING:
    case simdjson::INCOMPLETE_ARRAY_OR_OBJECT:
    case simdjson::UNESCAPED_CHARS:
    case simdjson::UTF8_ERROR:
    case simdjson::T_ATOM_ERROR:
    case simdjson::F_ATOM_ERROR:
    case simdjson::N_ATOM_ERROR:
    case simdjson::TAPE_ERROR: notJson_ = !bom && !holdsNul; break;
    default: break;
  }
  return std::nullopt;
}

}  // namespace util
