#pragma once

#include <nlohmann/json.hpp>
#include <string_view>

#include "util/error.h"

namespace lsp {

// The JSON of one message as the client wrote it. A long message (a large
// document's text) is read by the fast reader; what that one does not take is
// read again by the ordinary one, whose errors are the ones answered.
util::Result<nlohmann::json> ReadMessage(std::string_view body);

// The error codes of JSON-RPC 2.0 and of the protocol on top of it.
enum class ErrorCode {
  ParseError = -32700,
  InvalidRequest = -32600,
  MethodNotFound = -32601,
  InvalidParams = -32602,
  InternalError = -32603,
  ServerNotInitialized = -32002,
  RequestFailed = -32803,
};

// A request's answer: {"jsonrpc": "2.0", "id", "result"}.
nlohmann::json ResponseOf(const nlohmann::json& id, nlohmann::json result);
// A request's refusal: {"jsonrpc": "2.0", "id", "error": {"code", "message"}};
// `id` is null when the request's own could not be read.
nlohmann::json ErrorResponseOf(const nlohmann::json& id, ErrorCode code, std::string_view message);
// A notification to the client: {"jsonrpc": "2.0", "method", "params"}.
nlohmann::json NotificationOf(std::string_view method, nlohmann::json params);

// The text of a message as it goes out: compact, invalid UTF-8 in the
// document's text written as U+FFFD rather than refused.
std::string MessageText(const nlohmann::json& message);

// Thrown by the readers of a request's params below, within this folder
// only: the dispatcher answers it as InvalidParams with its message.
struct ParamsError {
  std::string message;
};

// Thrown by a request's handler, within this folder only, when the request
// is well formed but cannot be done: answered as RequestFailed.
struct RequestError {
  std::string message;
};

// The member `key` of `obj` as the type asked for; a ParamsError naming the
// member when it is missing or of another type.
const nlohmann::json& MemberOf(const nlohmann::json& obj, std::string_view key);
const std::string& StringMember(const nlohmann::json& obj, std::string_view key);
int64_t IntMember(const nlohmann::json& obj, std::string_view key);

}  // namespace lsp
