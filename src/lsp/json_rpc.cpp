#include "lsp/json_rpc.h"

namespace lsp {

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
  if (!obj.is_object()) throw ParamsError{"expected an object holding \"" + std::string(key) + "\""};
  const auto it = obj.find(key);
  if (it == obj.end()) throw ParamsError{"missing \"" + std::string(key) + "\""};
  return *it;
}

std::string StringMember(const nlohmann::json& obj, std::string_view key) {
  const auto& v = MemberOf(obj, key);
  if (!v.is_string()) throw ParamsError{"\"" + std::string(key) + "\" must be a string"};
  return v.get<std::string>();
}

int64_t IntMember(const nlohmann::json& obj, std::string_view key) {
  const auto& v = MemberOf(obj, key);
  if (!v.is_number_integer()) throw ParamsError{"\"" + std::string(key) + "\" must be an integer"};
  return v.get<int64_t>();
}

}  // namespace lsp
