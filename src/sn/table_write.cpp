#include "sn/table_write.h"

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

util::Status writeOnce(const util::Context& ctx, const Client& client, const TableWrite& write) {
  // Both go into the address as they are, so both are checked first.
  if (!IsTableName(write.table)) return util::Error("not a table name: " + util::Quote(write.table));
  if (!util::IsSysID(write.sysID)) return util::Error("not a sys_id: " + util::Quote(write.sysID));
  std::string url = client.BaseURL() + "/api/now/table/" + write.table;
  if (write.method != WriteMethod::Insert) url += "/" + write.sysID;
  url += "?sysparm_exclude_reference_link=true";
  auto answer = SendApiRequest(ctx, client, {methodText(write.method), url, write.body, ""}, {200, 201, 204});
  if (!answer) return answer.error();
  return {};
}

}  // namespace

util::Status WriteRecordCtx(const util::Context& ctx, const Client& client, const TableWrite& write) {
  return RetryRateLimited(ctx, client, [&] { return writeOnce(ctx, client, write); });
}

}  // namespace sn
