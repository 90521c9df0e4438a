#include "util/flat_object.h"

#include <nlohmann/json.hpp>

#include "util/json_read.h"
#include "util/text.h"

namespace util {

namespace {

using json = nlohmann::json;

// Records the members of the outermost object; nested values are only marked.
class FlatSax : public nlohmann::json_sax<json> {
 public:
  std::map<std::string, FlatValue> members;
  bool topIsObject = false;

  bool null() override { return value(FlatValue::Kind::Null, ""); }
  bool boolean(bool) override { return value(FlatValue::Kind::Bool, ""); }
  bool number_integer(number_integer_t v) override {
    return value(FlatValue::Kind::Number, std::to_string(v));
  }
  bool number_unsigned(number_unsigned_t v) override {
    return value(FlatValue::Kind::Number, std::to_string(v));
  }
  bool number_float(number_float_t, const string_t& raw) override {
    return value(FlatValue::Kind::Number, raw);
  }
  bool string(string_t& s) override { return value(FlatValue::Kind::String, s); }
  bool binary(binary_t&) override { return value(FlatValue::Kind::Null, ""); }
  bool start_object(std::size_t) override {
    if (depth_ == 0) topIsObject = true;
    if (depth_ == 1) value(FlatValue::Kind::Object, "");
    ++depth_;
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
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }

 private:
  bool value(FlatValue::Kind kind, std::string text) {
    if (depth_ == 1) members[key_] = FlatValue{kind, std::move(text)};
    return true;
  }
  size_t depth_ = 0;
  std::string key_;
};

}  // namespace

std::optional<std::map<std::string, FlatValue>> ParseFlatObject(std::string_view text) {
  FlatSax sax;
  const std::optional<std::string> repaired = RepairLoneSurrogates(text);
  if (repaired) text = *repaired;
  const bool ok = json::sax_parse(text.begin(), text.end(), &sax, nlohmann::detail::input_format_t::json,
                                  true, false);
  if (!ok || !sax.topIsObject) return std::nullopt;
  return std::move(sax.members);
}

const FlatValue* FindFlatMember(const std::map<std::string, FlatValue>& obj, std::string_view key) {
  if (auto it = obj.find(std::string(key)); it != obj.end()) return &it->second;
  const std::string lowered = ToLower(key);
  for (const auto& [name, v] : obj) {
    if (ToLower(name) == lowered) return &v;
  }
  return nullptr;
}

}  // namespace util
