/*
 * Reads the top level of a JSON object through nlohmann's SAX interface, without building a
 * document. The text reaches the parser through an iterator that records the furthest byte read;
 * the handler stores what it meets at depth 1 and uses that position to recognise a negative zero.
 * Lookup in the resulting map tries the exact name before ignoring case.
 */
#include "util/flat_object.h"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <iterator>

#include "util/json_read.h"
#include "util/text.h"

namespace util {

namespace {

using json = nlohmann::json;

// Hands the text to the parser byte by byte and remembers how far it has read.
class ReadingPosition {
 public:
  using iterator_category = std::forward_iterator_tag;
  using value_type = char;
  using difference_type = std::ptrdiff_t;
  using pointer = const char*;
  using reference = const char&;

  // Copies of the iterator share one mark through this pointer, so the variable behind it must
  // outlive the parse.
  ReadingPosition(const char* p, const char** furthest) : p_(p), furthest_(furthest) {}
  reference operator*() const { return *p_; }
  ReadingPosition& operator++() {
    // The mark only moves forward; advancing an older copy does not pull it back.
    if (++p_ > *furthest_) *furthest_ = p_;
    return *this;
  }
  ReadingPosition operator++(int) {
    ReadingPosition before = *this;
    ++*this;
    return before;
  }
  bool operator==(const ReadingPosition& o) const { return p_ == o.p_; }
  bool operator!=(const ReadingPosition& o) const { return p_ != o.p_; }

 private:
  const char* p_;
  const char** furthest_;
};

// Records the members of the outermost object; nested values are only marked.
class FlatSax : public nlohmann::json_sax<json> {
 public:
  FlatSax(std::string_view text, const char** furthest) : text_(text), furthest_(furthest) {}
  std::map<std::string, FlatValue> members;
  bool topIsObject = false;

  bool null() override { return value(FlatValue::Kind::Null, ""); }
  bool boolean(bool) override { return value(FlatValue::Kind::Bool, ""); }
  bool number_integer(number_integer_t v) override {
    // Integers come as values, so "-0" would read as 0: look at the text that
    // was just read (the number, then at most one character after it).
    if (v == 0) {
      // For "-0," the mark is just after the comma, so end steps back from 3 to 2 and the two
      // characters before it are "-0". At the end of the text nothing follows the number and end
      // stays.
      size_t end = static_cast<size_t>(*furthest_ - text_.data());
      if (end > 0 && !(text_[end - 1] >= '0' && text_[end - 1] <= '9')) --end;
      if (end >= 2 && text_[end - 1] == '0' && text_[end - 2] == '-') {
        return value(FlatValue::Kind::Number, "-0");
      }
    }
    return value(FlatValue::Kind::Number, std::to_string(v));
  }
  bool number_unsigned(number_unsigned_t v) override { return value(FlatValue::Kind::Number, std::to_string(v)); }
  // The raw text keeps the spelling, such as "1.50"; integers too large for 64 bits arrive here as
  // well.
  bool number_float(number_float_t, const string_t& raw) override { return value(FlatValue::Kind::Number, raw); }
  bool string(string_t& s) override { return value(FlatValue::Kind::String, s); }
  bool binary(binary_t&) override { return value(FlatValue::Kind::Null, ""); }
  bool start_object(std::size_t) override {
    if (depth_ == 0) topIsObject = true;
    // Must run before depth_ goes up, since value() records at depth 1 only.
    if (depth_ == 1) value(FlatValue::Kind::Object, "");
    ++depth_;
    // Returning false stops the parser, so nesting that is too deep makes the whole parse fail.
    return depth_ <= kMaxJsonDepth;
  }
  bool end_object() override {
    --depth_;
    return true;
  }
  bool start_array(std::size_t) override {
    if (depth_ == 1) value(FlatValue::Kind::Array, "");
    ++depth_;
    return depth_ <= kMaxJsonDepth;
  }
  bool end_array() override {
    --depth_;
    return true;
  }
  bool key(string_t& k) override {
    if (depth_ == 1) key_ = k;
    return true;
  }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override { return false; }

 private:
  bool value(FlatValue::Kind kind, std::string text) {
    // Elements of a top-level array also land here, under an empty key; ParseFlatObject discards
    // them because topIsObject stays false.
    if (depth_ == 1) members[key_] = FlatValue{kind, std::move(text)};
    return true;
  }
  std::string_view text_;
  const char** furthest_;
  size_t depth_ = 0;
  std::string key_;
};

}  // namespace

std::optional<std::map<std::string, FlatValue>> ParseFlatObject(std::string_view text) {
  const std::optional<std::string> repaired = RepairLoneSurrogates(text);
  // The view now points into `repaired`, which must live until parsing ends; `furthest` is set
  // afterwards so that both refer to the same buffer.
  if (repaired) text = *repaired;
  const char* furthest = text.data();
  FlatSax sax(text, &furthest);
  // The last two arguments refuse text after the first JSON value and refuse comments.
  const bool ok =
      json::sax_parse(ReadingPosition(text.data(), &furthest), ReadingPosition(text.data() + text.size(), &furthest),
                      &sax, nlohmann::detail::input_format_t::json, true, false);
  if (!ok || !sax.topIsObject) return std::nullopt;
  return std::move(sax.members);
}

const FlatValue* FindFlatMember(const std::map<std::string, FlatValue>& obj, std::string_view key) {
  if (auto it = obj.find(std::string(key)); it != obj.end()) return &it->second;
  const std::string lowered = ToLower(key);
  // Runs in the map's byte order, so with "ID" and "Id" present a search for "id" finds "ID".
  for (const auto& [name, v] : obj) {
    if (ToLower(name) == lowered) return &v;
  }
  return nullptr;
}

}  // namespace util
