/*
 * Walks JSON text and reports where its values begin and end as byte offsets, without building a
 * document. A caller starts with JsonRootSpan, hands that span to JsonObjectMembers or
 * JsonArrayItems, and goes down a level by passing on a span they return. These rest on stringEnd
 * and valueEnd, which look only for a value's end, so a fault inside a nested value may show only
 * once that value is opened itself. Spans belong to the text they were taken from and no longer
 * fit after an edit that moves bytes.
 */
#include "util/json_spans.h"

#include <nlohmann/json.hpp>

namespace util {

namespace {

// Nesting beyond this is refused rather than followed: stored values are a
// few levels deep.
constexpr size_t kMaxDepth = 256;

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

size_t skipSpace(std::string_view t, size_t i) {
  while (i < t.size() && isSpace(t[i])) ++i;
  return i;
}

Error malformed(size_t at, const char* what) {
  return Error("malformed JSON at byte " + std::to_string(at) + ": " + what);
}

// The end of the string starting at `i` (a quote), after its closing quote.
Result<size_t> stringEnd(std::string_view t, size_t i) {
  // An escape skips the byte after the backslash, so an escaped quote does not end the string: in
  // "a\"b" the scan jumps from byte 2 to 4 and returns 6. A backslash as the very last byte runs
  // past the end and counts as an unclosed string.
  for (size_t j = i + 1; j < t.size(); ++j) {
    if (t[j] == '\\') {
      ++j;
    } else if (t[j] == '"') {
      return j + 1;
    }
  }
  return malformed(i, "a string does not end");
}

// The end of the value starting at `i`, found by counting brackets outside
// strings; the value's own syntax is checked only as far as finding its end needs.
Result<size_t> valueEnd(std::string_view t, size_t i) {
  if (i >= t.size()) return malformed(i, "a value is missing");
  const char c = t[i];
  if (c == '"') return stringEnd(t, i);
  if (c == '{' || c == '[') {
    std::vector<char> open{c};
    size_t j = i + 1;
    while (j < t.size()) {
      const char d = t[j];
      if (d == '"') {
        auto end = stringEnd(t, j);
        if (!end) return end.error();
        j = *end;
        continue;
      }
      if (d == '{' || d == '[') {
        // The outermost bracket is already in `open`, so 256 levels pass and the 257th is refused.
        if (open.size() >= kMaxDepth) return malformed(j, "nested too deeply");
        open.push_back(d);
      } else if (d == '}' || d == ']') {
        // `open` has an entry here, because closing the outermost bracket returns at once.
        if ((d == '}') != (open.back() == '{')) return malformed(j, "brackets do not match");
        open.pop_back();
        if (open.empty()) return j + 1;
      }
      ++j;
    }
    return malformed(i, "an object or array does not end");
  }
  size_t j = i;
  while (j < t.size() && !isSpace(t[j]) && t[j] != ',' && t[j] != '}' && t[j] != ']') ++j;
  // Nothing was consumed, as after the comma in [1,] where the scan meets the bracket right away.
  if (j == i) return malformed(i, "a value is missing");
  return j;
}

}  // namespace

Result<JsonSpan> JsonRootSpan(std::string_view text) {
  const size_t begin = skipSpace(text, 0);
  auto end = valueEnd(text, begin);
  if (!end) return end.error();
  if (skipSpace(text, *end) != text.size()) return malformed(*end, "text after the value");
  return JsonSpan{begin, *end};
}

Result<std::vector<JsonMemberSpan>> JsonObjectMembers(std::string_view text, JsonSpan object) {
  if (!IsJsonObject(text, object)) return malformed(object.begin, "not an object");
  std::vector<JsonMemberSpan> out;
  size_t i = skipSpace(text, object.begin + 1);
  if (i < object.end && text[i] == '}') return out;
  while (i < object.end) {
    if (text[i] != '"') return malformed(i, "a member name is missing");
    auto keyEnd = stringEnd(text, i);
    if (!keyEnd) return keyEnd.error();
    // Decoding lets callers compare names whatever escapes the text uses. Repeated names each keep
    // their own entry.
    auto key = JsonStringValue(text, {i, *keyEnd});
    if (!key) return key.error();
    i = skipSpace(text, *keyEnd);
    if (i >= object.end || text[i] != ':') return malformed(i, "a colon is missing");
    i = skipSpace(text, i + 1);
    auto end = valueEnd(text, i);
    if (!end) return end.error();
    out.push_back({std::move(*key), {i, *end}});
    i = skipSpace(text, *end);
    if (i < object.end && text[i] == ',') {
      i = skipSpace(text, i + 1);
      continue;
    }
    // The brace must be the span's last byte. A trailing comma never gets here: {"a":1,} goes
    // round the loop and fails for want of a name.
    if (i + 1 == object.end && text[i] == '}') return out;
    return malformed(i, "a comma or the object's end is missing");
  }
  return malformed(object.begin, "an object does not end");
}

Result<std::vector<JsonSpan>> JsonArrayItems(std::string_view text, JsonSpan array) {
  if (!IsJsonArray(text, array)) return malformed(array.begin, "not an array");
  std::vector<JsonSpan> out;
  size_t i = skipSpace(text, array.begin + 1);
  if (i < array.end && text[i] == ']') return out;
  while (i < array.end) {
    auto end = valueEnd(text, i);
    if (!end) return end.error();
    // For [1, 22] the spans are {1, 2} and {4, 6}.
    out.push_back({i, *end});
    i = skipSpace(text, *end);
    if (i < array.end && text[i] == ',') {
      i = skipSpace(text, i + 1);
      continue;
    }
    if (i + 1 == array.end && text[i] == ']') return out;
    return malformed(i, "a comma or the array's end is missing");
  }
  return malformed(array.begin, "an array does not end");
}

Result<std::string> JsonStringValue(std::string_view text, JsonSpan value) {
  const std::string_view raw = JsonText(text, value);
  if (raw.size() < 2 || raw.front() != '"') return malformed(value.begin, "not a string");
  // Without a backslash the bytes between the quotes are already the value, so the parser is not
  // needed.
  if (raw.find('\\') == std::string_view::npos) return std::string(raw.substr(1, raw.size() - 2));
  // With exceptions turned off, a bad escape gives a discarded value, which fails the is_string
  // test below.
  auto j = nlohmann::json::parse(raw, nullptr, false);
  if (!j.is_string()) return malformed(value.begin, "a string with a bad escape");
  return j.get<std::string>();
}

}  // namespace util
