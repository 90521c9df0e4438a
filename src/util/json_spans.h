#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "util/error.h"

namespace util {

// Where one JSON value stands in a text: [begin, end) in bytes. Code that
// changes one member of a stored JSON text edits these ranges, so that every
// byte it did not mean to change (member order, escapes, spacing) stays.
struct JsonSpan {
  size_t begin = 0, end = 0;
};

struct JsonMemberSpan {
  std::string key;  // decoded
  JsonSpan value;
};

// The value that the whole text is, surrounding white space left out.
Result<JsonSpan> JsonRootSpan(std::string_view text);

// The members of the object at `object`, in the order written.
Result<std::vector<JsonMemberSpan>> JsonObjectMembers(std::string_view text, JsonSpan object);

// The items of the array at `array`, in order.
Result<std::vector<JsonSpan>> JsonArrayItems(std::string_view text, JsonSpan array);

// The text of a JSON string value decoded; an error for anything else.
Result<std::string> JsonStringValue(std::string_view text, JsonSpan value);

inline bool IsJsonObject(std::string_view text, JsonSpan s) { return s.end > s.begin && text[s.begin] == '{'; }
inline bool IsJsonArray(std::string_view text, JsonSpan s) { return s.end > s.begin && text[s.begin] == '['; }
inline std::string_view JsonText(std::string_view text, JsonSpan s) { return text.substr(s.begin, s.end - s.begin); }

}  // namespace util
