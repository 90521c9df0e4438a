/*
 * Decodes a Table API answer and passes its rows to a RowSink, which supplies the place to store
 * each wanted field. DecodeTableRows first tries a simdjson tape through readTape. If parsing
 * fails or the content is not as expected, it resets the sink and reads the body again with
 * TableSax, which produces the error message. The two readers must accept the same answers and
 * fill the same values, so a rule changed in one has to be changed in the other.
 */
#include "sn/table_rows.h"

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "sn/table_query.h"
#include "sn/table_rows_detail.h"
#include "util/json_read.h"
#include "util/json_tape.h"
#include "util/text.h"

namespace sn {

namespace {

using json = nlohmann::json;

// Compact JSON text of one field value, kept up to the quoting limit, for the
// "cannot unmarshal" message.
class RawText {
 public:
  void Key(const std::string& k) {
    separate();
    quoted(k);
    append(":");
    // Tells separate() that the next token is this key's value, which takes no comma.
    afterKey_ = true;
  }
  void Scalar(std::string_view token) {
    separate();
    append(token);
  }
  void String(const std::string& s) {
    separate();
    quoted(s);
  }
  void Open(char c) {
    separate();
    append(std::string_view(&c, 1));
    // One flag per open container, true until its first element is written.
    first_.push_back(true);
  }
  void Close(char c) {
    if (!first_.empty()) first_.pop_back();
    append(std::string_view(&c, 1));
  }
  void Clear() {
    text_.clear();
    first_.clear();
    afterKey_ = false;
  }
  std::string Quoted() const { return util::CutWithEllipsis(text_, kAPIErrorBodyLimit); }

 private:
  // Writes the comma between elements. For {"a":1,"b":2}, key a clears the first-element flag, 1
  // follows a key and gets none, and key b finds the flag cleared and gets the comma.
  void separate() {
    if (!afterKey_ && !first_.empty()) {
      if (!first_.back()) append(",");
      first_.back() = false;
    }
    afterKey_ = false;
  }
  void quoted(const std::string& s) {
    if (full()) return;
    // The cut may split a UTF-8 sequence, and dump would throw on that under its default handling;
    // replace substitutes the broken bytes instead.
    const json j = s.substr(0, kAPIErrorBodyLimit + 1);
    append(j.dump(-1, ' ', false, json::error_handler_t::replace));
  }
  bool full() const { return text_.size() > kAPIErrorBodyLimit; }
  void append(std::string_view s) {
    // Keeps up to one byte more than the limit, so that Quoted can still see that the text was too
    // long. The subtraction cannot wrap, since full() was false.
    if (!full()) text_.append(s.substr(0, kAPIErrorBodyLimit + 1 - text_.size()));
  }
  std::string text_;
  std::vector<bool> first_;
  bool afterKey_ = false;
};

// Depths: 1 the answer object, 2 the "result" array, 3 a row, 4 a field object.
class TableSax : public json::json_sax_t {
 public:
  explicit TableSax(RowSink& sink) : sink_(sink) {}
  std::optional<util::Error> error;

  bool null() override {
    if (depth_ == 1 && inResult_) {
      // A null "result" counts as an empty list and also drops rows from an earlier "result"
      // member.
      sink_.Reset();
      rows_ = 0;
      return true;
    }
    // A null row still counts and is added as an empty record.
    if (depth_ == 2 && inRows_) return beginRow();
    if (depth_ == 4 && inField_ && member_ != nullptr) member_->clear();
    if (fieldLevel()) raw_.Scalar("null");
    return true;  // a null answer or field: nothing
  }
  bool boolean(bool v) override { return other("boolean", v ? "true" : "false"); }
  bool number_integer(number_integer_t v) override { return other("number", std::to_string(v)); }
  bool number_unsigned(number_unsigned_t v) override { return other("number", std::to_string(v)); }
  bool number_float(number_float_t, const string_t& raw) override { return other("number", raw); }
  bool binary(binary_t&) override { return other("binary", ""); }

  bool string(string_t& s) override {
    if (depth_ == 3 && field_ != nullptr) {
      // A plain string fills both halves. The copy has to come before the move.
      field_->Value = s;
      field_->DisplayValue = std::move(s);
      return true;
    }
    if (fieldLevel()) {
      raw_.String(s);
      if (depth_ == 4 && member_ != nullptr) *member_ = std::move(s);
      return true;
    }
    return depth_ > 2 || other("string", "");
  }

  // The tests look at the depth of the enclosing container, since enter() raises it only at the
  // end.
  bool start_object(std::size_t) override {
    if (depth_ == 1 && inResult_) {
      return fail("cannot unmarshal object into result rows");
    } else if (depth_ == 2 && inRows_) {
      if (!beginRow()) return false;
      inRow_ = true;
    } else if (depth_ == 3 && field_ != nullptr) {
      raw_.Clear();
      raw_.Open('{');
      inField_ = true;
    } else if (fieldLevel()) {
      // An object under "value" or "display_value" spoils the field; under another member name it
      // is only passed over.
      if (depth_ == 4 && member_ != nullptr) badField_ = true;
      raw_.Open('{');
    }
    return enter();
  }
  bool end_object() override {
    // Leaving first makes depth_ that of the container again: 3 means the field's own object just
    // closed, 2 means the row did.
    leave();
    if (fieldLevel() || (depth_ == 3 && inField_)) raw_.Close('}');
    if (depth_ == 3 && inField_) return endField();
    if (depth_ == 2 && inRow_) {
      inRow_ = false;
      field_ = nullptr;
    }
    return true;
  }
  bool start_array(std::size_t) override {
    if (depth_ == 0) return fail("cannot unmarshal array into table response");
    if (depth_ == 1 && inResult_) {
      sink_.Reset();
      rows_ = 0;
      inRows_ = true;
    } else if (depth_ == 2 && inRows_) {
      return fail("cannot unmarshal array into a row");
    } else if (depth_ == 3 && field_ != nullptr) {
      raw_.Clear();
      raw_.Open('[');
      inField_ = true;
      // An array is never a valid field, but it is read to its end so that the message can quote
      // it.
      badField_ = true;
    } else if (fieldLevel()) {
      if (depth_ == 4 && member_ != nullptr) badField_ = true;
      raw_.Open('[');
    }
    return enter();
  }
  bool end_array() override {
    leave();
    if (fieldLevel() || (depth_ == 3 && inField_)) raw_.Close(']');
    if (depth_ == 3 && inField_) return endField();
    if (depth_ == 1) inRows_ = false;
    return true;
  }

  bool key(string_t& k) override {
    if (depth_ == 1) {
      inResult_ = k == "result";
    } else if (depth_ == 3 && inRow_) {
      field_ = sink_.Field(k);
      // Clears what an earlier member of the same name in this row left behind, so the last one
      // counts.
      if (field_ != nullptr) *field_ = DisplayValue{};
    } else if (depth_ == 4 && inField_) {
      raw_.Key(k);
      // Other member names give null, and their values are then ignored.
      member_ = k == "value" ? &field_->Value : k == "display_value" ? &field_->DisplayValue : nullptr;
    } else if (fieldLevel()) {
      raw_.Key(k);
    }
    return true;
  }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception& e) override {
    if (!error) error = util::Error(util::JsonExceptionMessage(e));
    return false;
  }

 private:
  // Inside the object or array value of a field this row keeps.
  bool fieldLevel() const { return depth_ >= 4 && inField_; }

  // Limits nesting for ignored parts of the answer as well, since every opened object and array
  // passes through here.
  bool enter() {
    if (++depth_ > util::kMaxJsonDepth) {
      return fail("JSON nested deeper than " + std::to_string(util::kMaxJsonDepth) + " levels");
    }
    return true;
  }
  void leave() { --depth_; }

  bool beginRow() {
    // Exactly kMaxTableRows rows are accepted; the next one fails.
    if (++rows_ > kMaxTableRows) {
      return fail("table answer has more than " + std::to_string(kMaxTableRows) + " rows");
    }
    field_ = nullptr;
    member_ = nullptr;
    sink_.BeginRow();
    return true;
  }

  // Reports a bad field only now, when raw_ holds the text of the complete value. The flags are
  // cleared first so that the next field starts fresh.
  bool endField() {
    inField_ = false;
    const bool bad = badField_;
    badField_ = false;
    field_ = nullptr;
    member_ = nullptr;
    return !bad || fail("DisplayValue: cannot unmarshal " + raw_.Quoted());
  }

  // A boolean or number: the value of a kept field is an error; ignored elsewhere.
  bool scalar(std::string_view token) {
    if (depth_ == 3 && field_ != nullptr) {
      return fail("DisplayValue: cannot unmarshal " + util::CutWithEllipsis(token, kAPIErrorBodyLimit));
    }
    if (fieldLevel()) raw_.Scalar(token);
    return true;
  }
  bool other(const char* typeName, const std::string& token) {
    if (depth_ == 0) return fail(std::string("cannot unmarshal ") + typeName + " into table response");
    if (depth_ == 1 && inResult_) return fail(std::string("cannot unmarshal ") + typeName + " into result rows");
    if (depth_ == 2 && inRows_) return fail(std::string("cannot unmarshal ") + typeName + " into a row");
    // The number or boolean is only marked here; endField raises the error.
    if (depth_ == 4 && inField_ && member_ != nullptr) badField_ = true;
    return scalar(token);
  }

  // Keeps the first error. Returning false makes the parser stop.
  bool fail(std::string message) {
    if (!error) error = util::Error(std::move(message));
    return false;
  }

  RowSink& sink_;
  size_t depth_ = 0;
  size_t rows_ = 0;
  bool inResult_ = false;  // the current member of the answer is "result"
  bool inRows_ = false;    // inside the "result" array
  bool inRow_ = false;     // inside a row object
  bool inField_ = false;   // inside the object or array value of a kept field
  bool badField_ = false;  // that value is not a DisplayValue
  // Target of the current row member, owned by the sink; null means the member is not wanted. It
  // must not be used after the next BeginRow.
  DisplayValue* field_ = nullptr;
  // Points to one of the two strings inside *field_, or is null for a member that is ignored.
  std::string* member_ = nullptr;
  RawText raw_;
};

// One field of a row the sink keeps: a string, null, or an object whose
// "value" and "display_value" are strings or null. False for anything else.
bool readTapeField(simdjson::dom::element v, DisplayValue& field) {
  using Type = simdjson::dom::element_type;
  switch (v.type()) {
    // Nothing to do: the caller has already emptied the field.
    case Type::NULL_VALUE: return true;
    case Type::STRING:
      field.Value = util::TapeString(v);
      field.DisplayValue = field.Value;
      return true;
    case Type::OBJECT:
      for (auto [name, m] : util::TapeObject(v)) {
        std::string* member = name == "value" ? &field.Value : name == "display_value" ? &field.DisplayValue : nullptr;
        if (member == nullptr) continue;
        if (m.is_null()) {
          member->clear();
        } else if (m.is_string()) {
          *member = util::TapeString(m);
        } else {
          return false;
        }
      }
      return true;
    default: return false;
  }
}

// Reads a checked answer from its tape as TableSax reads it; false where
// TableSax would fail, whose error the caller then takes.
bool readTape(simdjson::dom::element root, RowSink& sink) {
  // A null answer is valid and holds no rows.
  if (root.is_null()) return true;
  if (!root.is_object()) return false;
  for (auto [key, value] : util::TapeObject(root)) {
    if (key != "result") continue;
    // Runs for each "result" member, so with duplicates only the last one's rows remain, as in
    // TableSax.
    sink.Reset();
    if (value.is_null()) continue;
    if (!value.is_array()) return false;
    size_t rows = 0;
    for (simdjson::dom::element row : util::TapeArray(value)) {
      if (++rows > kMaxTableRows) return false;
      if (!row.is_null() && !row.is_object()) return false;
      sink.BeginRow();
      // The empty record was added just above; a null row has no members to read.
      if (row.is_null()) continue;
      for (auto [name, v] : util::TapeObject(row)) {
        DisplayValue* field = sink.Field(name);
        if (field == nullptr) continue;
        *field = DisplayValue{};
        if (!readTapeField(v, *field)) return false;
      }
    }
  }
  return true;
}

}  // namespace

util::Status DecodeTableRows(std::string_view body, RowSink& sink) {
  {
    util::JsonTape tape;
    if (auto root = tape.Parse(body); root && readTape(*root, sink)) return {};
  }
  // readTape may have delivered rows before it gave up; without this they could remain beside
  // those of the second pass.
  sink.Reset();
  return detail::decodeTableRowsSax(body, sink);
}

util::Status detail::decodeTableRowsSax(std::string_view body, RowSink& sink) {
  // Must stay alive until parsing ends, because body is redirected to view its text.
  const std::optional<std::string> repaired = util::RepairLoneSurrogates(body);
  if (repaired) body = *repaired;
  TableSax sax(sink);
  // The true asks for strict parsing, so text after the JSON value is an error; the false refuses
  // comments.
  const bool ok = json::sax_parse(body.begin(), body.end(), &sax, nlohmann::detail::input_format_t::json, true, false);
  // Checked before ok because it carries the specific message; the general one below is the
  // fallback.
  if (sax.error) return *sax.error;
  if (!ok) return util::Error("cannot decode table response");
  return {};
}

}  // namespace sn
