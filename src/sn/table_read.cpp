#include "sn/table_read.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "sn/rate_limit.h"
#include "sn/table_query.h"
#include "sn/table_write.h"
#include "util/sys_id.h"
#include "util/text.h"

namespace sn {

namespace {

std::string fieldText(const nlohmann::json& v) {
  if (v.is_string()) return v.get<std::string>();
  if (v.is_null()) return "";
  if (v.is_boolean()) return v.get<bool>() ? "true" : "false";
  // A reference link the instance sent after all: {"link": ..., "value": ...}.
  if (v.is_object() && v.contains("value") && v["value"].is_string()) return v["value"].get<std::string>();
  return v.dump();
}

util::Result<std::map<std::string, RawRecord>> readOnce(const util::Context& ctx, const Client& client,
                                                        const std::string& table,
                                                        const std::vector<std::string>& sysIDs,
                                                        const std::vector<std::string>& fields) {
  net::HttpRequest req;
  req.method = "GET";
  req.url = client.BaseURL() + "/api/now/table/" + table + "?sysparm_query=sys_idIN" + util::Join(sysIDs, ",") +
            "&sysparm_exclude_reference_link=true&sysparm_limit=" + std::to_string(sysIDs.size());
  if (!fields.empty()) req.url += "&sysparm_fields=sys_id," + util::Join(fields, ",");
  req.ctx = ctx.WithTimeout(net::kRequestTimeout);
  if (auto st = client.SetAuth(req); !st) return st.error().Wrap("apply auth");
  req.SetHeader("Accept", "application/json");
  auto resp = client.Http().Send(req);
  if (!resp) return resp.error().Wrap("HTTP request");
  if (resp->bodyError) return resp->bodyError->Wrap("read response");
  switch (resp->status) {
    case 200: break;
    case 401: return util::ErrUnauthorized();
    case 404: return util::ErrNotFound();
    default:
      return util::Error::Api(static_cast<int>(resp->status), util::CutWithEllipsis(resp->body, kAPIErrorBodyLimit));
  }
  const auto doc = nlohmann::json::parse(resp->body, nullptr, false);
  if (!doc.is_object() || !doc.contains("result") || !doc["result"].is_array()) {
    return util::Error("decode JSON: the answer holds no list of records");
  }
  std::map<std::string, RawRecord> out;
  for (const auto& row : doc["result"]) {
    if (!row.is_object()) continue;
    RawRecord rec;
    for (auto it = row.begin(); it != row.end(); ++it) rec[it.key()] = fieldText(it.value());
    const std::string id = rec["sys_id"];
    if (util::IsSysID(id)) out[id] = std::move(rec);
  }
  return out;
}

}  // namespace

util::Result<std::map<std::string, RawRecord>> ReadRecordsCtx(const util::Context& ctx, const Client& client,
                                                              const std::string& table,
                                                              const std::vector<std::string>& sysIDs,
                                                              const std::vector<std::string>& fields) {
  if (!IsTableName(table)) return util::Error("not a table name: " + util::Quote(table));
  for (const auto& id : sysIDs) {
    // They go into the query as they are.
    if (!util::IsSysID(id)) return util::Error("not a sys_id: " + util::Quote(id));
  }
  for (const auto& f : fields) {
    if (!IsTableName(f)) return util::Error("not a field name: " + util::Quote(f));
  }
  std::map<std::string, RawRecord> out;
  for (size_t from = 0; from < sysIDs.size(); from += kRecordsPerRead) {
    const std::vector<std::string> chunk(
        sysIDs.begin() + static_cast<std::ptrdiff_t>(from),
        sysIDs.begin() + static_cast<std::ptrdiff_t>(std::min(sysIDs.size(), from + kRecordsPerRead)));
    auto part = RetryRateLimited(ctx, client, [&] { return readOnce(ctx, client, table, chunk, fields); });
    if (!part) return part.error().Wrap("reading " + table);
    out.merge(*part);
  }
  return out;
}

}  // namespace sn
