/*
 * Sends one insert, update or delete to the Table API and turns the answer into a map of field
 * texts. Both public calls run through WriteRecordAnswerCtx, which hands writeOnce to the
 * rate-limit retry, so a repeat goes through the checks and the request building again.
 * WriteRecordCtx drops the record and keeps only the outcome.
 */
#include "sn/table_write.h"

#include <nlohmann/json.hpp>

#include "sn/api_request.h"
#include "sn/rate_limit.h"
#include "sn/table_query.h"
#include "util/sys_id.h"
#include "util/text.h"

namespace sn {

namespace {

const char* methodText(WriteMethod m) {
  switch (m) {
    case WriteMethod::Insert: return "POST";
    case WriteMethod::Update: return "PATCH";
    case WriteMethod::Delete: return "DELETE";
  }
  return "POST";
}

using Answer = std::map<std::string, std::string>;

std::string fieldText(const nlohmann::json& v) {
  if (v.is_string()) return v.get<std::string>();
  if (v.is_null()) return "";
  if (v.is_boolean()) return v.get<bool>() ? "true" : "false";
  // A reference or display object is reduced to its "value" text: {"value": "abc", "link": "..."}
  // gives "abc". Other shapes fall through to their JSON text, so the number 5 gives "5".
  if (v.is_object() && v.contains("value") && v["value"].is_string()) return v["value"].get<std::string>();
  return v.dump();
}

// The record an answer carries ({"result": {...}}); empty when it carries none.
Answer answerRecord(const std::string& body) {
  Answer out;
  const auto doc = nlohmann::json::parse(body, nullptr, false);
  // A body that does not parse, such as the empty one of a 204, yields a discarded value that is
  // not an object, so it ends here as an empty record instead of an exception.
  if (!doc.is_object() || !doc.contains("result") || !doc["result"].is_object()) return out;
  for (auto it = doc["result"].begin(); it != doc["result"].end(); ++it) out[it.key()] = fieldText(it.value());
  return out;
}

util::Result<Answer> writeOnce(const util::Context& ctx, const Client& client, const TableWrite& write) {
  // Both go into the address as they are, so both are checked first.
  if (!IsTableName(write.table)) return util::Error("not a table name: " + util::Quote(write.table));
  // An insert needs a valid sys_id too, although its address leaves it out.
  if (!util::IsSysID(write.sysID)) return util::Error("not a sys_id: " + util::Quote(write.sysID));
  std::string url = client.BaseURL() + "/api/now/table/" + write.table;
  if (write.method != WriteMethod::Insert) url += "/" + write.sysID;
  url += "?sysparm_exclude_reference_link=true";
  auto body = SendApiRequest(ctx, client, {methodText(write.method), url, write.body, ""}, {200, 201, 204});
  if (!body) return body.error();
  return answerRecord(*body);
}

}  // namespace

util::Status WriteRecordCtx(const util::Context& ctx, const Client& client, const TableWrite& write) {
  auto answer = WriteRecordAnswerCtx(ctx, client, write);
  if (!answer) return answer.error();
  return {};
}

util::Result<Answer> WriteRecordAnswerCtx(const util::Context& ctx, const Client& client, const TableWrite& write) {
  return RetryRateLimited(ctx, client, [&] { return writeOnce(ctx, client, write); });
}

}  // namespace sn
