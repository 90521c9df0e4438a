#pragma once

// Fast reading of large JSON answers with simdjson. simdjson checks a whole
// text first, then hands out its values from a tape without building a
// document. Readers use it for texts that are well formed and have the shape
// they expect; for anything else they read the text again with nlohmann-json,
// whose errors and messages are the program's. So a text simdjson rejects that
// nlohmann-json accepts (an integer beyond 64 bits, say) only costs time.

#include <simdjson.h>

#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "util/json_read.h"

namespace util {

// Text followed by the padding simdjson reads past a text's end, so that a
// tape reads it where it lies instead of copying it. Its producer writes up
// to capacity() bytes at data(), then sets the length; bytes never written
// are never taken from the system, so the capacity can be generous.
class PaddedText {
 public:
  PaddedText() = default;
  explicit PaddedText(size_t capacity);

  char* data() { return buf_.get(); }
  size_t size() const { return size_; }
  size_t capacity() const { return capacity_; }
  bool empty() const { return size_ == 0; }
  std::string_view view() const { return {buf_.get(), size_}; }
  // Sets the text's length, at most capacity(), and clears the padding after it.
  void resize(size_t size);

 private:
  std::unique_ptr<char[]> buf_;
  size_t size_ = 0, capacity_ = 0;
};

// One parsed text. Its values live as long as the tape and the next Parse.
class JsonTape {
 public:
  // Parses `text` with every lone surrogate escape read as U+FFFD (as
  // ParseJson does) and at most kMaxJsonDepth levels of nesting; nothing when
  // simdjson does not accept it.
  std::optional<simdjson::dom::element> Parse(std::string_view text);
  // The same for a padded text, read where it lies (the text must outlive
  // the values).
  std::optional<simdjson::dom::element> Parse(const PaddedText& text);

  // After a Parse that gave nothing: whether the text is not JSON at all, so
  // that nlohmann-json refuses it too (a truncated text, a stray character),
  // rather than JSON simdjson does not take (an integer beyond 64 bits, deep
  // nesting, a byte order mark).
  bool NotJson() const { return notJson_; }

 private:
  std::optional<simdjson::dom::element> parse(std::string_view text, bool padded);

  simdjson::dom::parser parser_;
  bool notJson_ = false;
};

// The object, array or string that `v` is known to be. (The values are
// returned, not references into simdjson's result of the moment.)
inline simdjson::dom::object TapeObject(simdjson::dom::element v) {
  simdjson::dom::object o = v.get_object().value_unsafe();
  return o;
}
inline simdjson::dom::array TapeArray(simdjson::dom::element v) {
  simdjson::dom::array a = v.get_array().value_unsafe();
  return a;
}
inline std::string_view TapeString(simdjson::dom::element v) {
  std::string_view s = v.get_string().value_unsafe();
  return s;
}

// Members of one object looked up by the names `Keys` lists, found as
// FindMemberCI finds them in nlohmann-json's document of the same text: a
// later member of the same name replaces an earlier one; without an exact
// match, the name that matches without regard to letter case and comes first
// in byte order. The names in `Keys` must differ from each other even
// without regard to case.
template <size_t N>
class TapeMembers {
 public:
  TapeMembers(simdjson::dom::object obj, const std::array<std::string_view, N>& keys) {
    bool unknownNames = false;
    for (auto [name, value] : obj) {
      bool known = false;
      for (size_t i = 0; i < N; ++i) {
        if (name == keys[i]) {
          found_[i] = value;
          known = true;
          break;
        }
      }
      unknownNames = unknownNames || !known;
    }
    if (!unknownNames) return;
    // A key without an exact match may match another name ignoring case.
    std::array<std::string_view, N> bestName{};
    for (auto [name, value] : obj) {
      for (size_t i = 0; i < N; ++i) {
        if (exact(i) || !NameEqualsIgnoringCase(name, keys[i])) continue;
        if (!ci_[i] || name <= bestName[i]) {
          bestName[i] = name;
          ci_[i] = value;
        }
      }
    }
  }

  // The member for keys[i]; nothing when it is missing or null.
  std::optional<simdjson::dom::element> Get(size_t i) const {
    const auto& v = exact(i) ? found_[i] : ci_[i];
    if (!v || v->is_null()) return std::nullopt;
    return v;
  }

 private:
  bool exact(size_t i) const { return found_[i].has_value(); }

  std::array<std::optional<simdjson::dom::element>, N> found_{};
  std::array<std::optional<simdjson::dom::element>, N> ci_{};
};

}  // namespace util
