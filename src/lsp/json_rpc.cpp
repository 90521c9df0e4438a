/*
 * Reads message text into JSON and builds the envelopes that go back. ReadMessage tries the tape
 * for long bodies and falls to the ordinary parser when the tape takes nothing. The member readers
 * throw ParamsError rather than return a failure, so nested params can be read in one expression.
 * MemberOf and StringMember return references into the object passed in, which must outlive their
 * use.
 */
#include "lsp/json_rpc.h"

#include "util/json_read.h"
#include "util/json_tape.h"

namespace lsp {

namespace {

// Below this the ordinary reader is as quick, and nothing is gained.
constexpr size_t kFastReadFrom = 64 * 1024;

// The same value in nlohmann-json's form; nesting is bounded by the tape.
nlohmann::json fromTape(simdjson::dom::element v) {
  using Type = simdjson::dom::element_type;
  // The switch settles the type before a value is taken, which is what makes the value_unsafe
  // calls below valid.
  switch (v.type()) {
    case Type::ARRAY: {
      nlohmann::json out = nlohmann::json::array();
      for (const auto e : util::TapeArray(v)) out.push_back(fromTape(e));
      return out;
    }
    case Type::OBJECT: {
      nlohmann::json out = nlohmann::json::object();
      for (const auto [key, e] : util::TapeObject(v)) out[std::string(key)] = fromTape(e);  // the last one stays
      return out;
    }
    case Type::STRING: return std::string(util::TapeString(v));
    case Type::INT64: return v.get_int64().value_unsafe();
    case Type::UINT64: return v.get_uint64().value_unsafe();
    case Type::DOUBLE: return v.get_double().value_unsafe();
    case Type::BOOL: return v.get_bool().value_unsafe();
    case Type::NULL_VALUE: break;
  }
  return nullptr;
}

}  // namespace

util::Result<nlohmann::json> ReadMessage(std::string_view body) {
  if (body.size() >= kFastReadFrom) {
    util::JsonTape tape;
    // The tape dies with this block, so fromTape copies keys and strings into the result and keeps
    // no views of it.
    if (const auto root = tape.Parse(body)) return fromTape(*root);
  }
  return util::ParseJson(body);
}

nlohmann::json ResponseOf(const nlohmann::json& id, nlohmann::json result) {
  return nlohmann::json{{"jsonrpc", "2.0"}, {"id", id}, {"result", std::move(result)}};
}

nlohmann::json ErrorResponseOf(const nlohmann::json& id, ErrorCode code, std::string_view message) {
  return nlohmann::json{
      {"jsonrpc", "2.0"}, {"id", id}, {"error", {{"code", static_cast<int>(code)}, {"message", std::string(message)}}}};
}

nlohmann::json NotificationOf(std::string_view method, nlohmann::json params) {
  return nlohmann::json{{"jsonrpc", "2.0"}, {"method", std::string(method)}, {"params", std::move(params)}};
}

std::string MessageText(const nlohmann::json& message) {
  return message.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

const nlohmann::json& MemberOf(const nlohmann::json& obj, std::string_view key) {
  // Tested apart from the lookup, since find on an array or a string would just report the key as
  // missing.
  if (!obj.is_object()) throw ParamsError{"expected an object holding \"" + std::string(key) + "\""};
  const auto it = obj.find(key);
  if (it == obj.end()) throw ParamsError{"missing \"" + std::string(key) + "\""};
  return *it;
}

const std::string& StringMember(const nlohmann::json& obj, std::string_view key) {
  const auto& v = MemberOf(obj, key);
  if (!v.is_string()) throw ParamsError{"\"" + std::string(key) + "\" must be a string"};
  return v.get_ref<const std::string&>();
}

int64_t IntMember(const nlohmann::json& obj, std::string_view key) {
  const auto& v = MemberOf(obj, key);
  // A number written with a fraction, such as 3.0, is refused too: it is stored as a
  // floating-point value.
  if (!v.is_number_integer()) throw ParamsError{"\"" + std::string(key) + "\" must be an integer"};
  return v.get<int64_t>();
}

}  // namespace lsp
