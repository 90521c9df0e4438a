/*
 * Reads raw records as maps from field name to stored text, either by a list of sys_ids or by an
 * encoded query. Both entry points check the names they are given, then run readOnce under
 * RetryRateLimited and prefix any error with the table name. ReadRecordsCtx splits its ids into
 * chunks and merges the answers, while ReadWhereCtx makes a single limited read. The typed records
 * are not involved: readOnce shares only the URL builder and parses the JSON itself.
 */
#include "sn/table_read.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "sn/rate_limit.h"
#include "sn/table_query.h"
#include "sn/table_query_detail.h"
#include "sn/api_request.h"
#include "util/sys_id.h"
#include "util/text.h"

namespace sn {

namespace {

// Turns any JSON value into text. Null becomes "", so it cannot be told from an empty string
// afterwards; what fits no case is kept as its JSON text, so the number 5 gives "5".
std::string fieldText(const nlohmann::json& v) {
  if (v.is_string()) return v.get<std::string>();
  if (v.is_null()) return "";
  if (v.is_boolean()) return v.get<bool>() ? "true" : "false";
  // A reference link the instance sent after all: {"link": ..., "value": ...}.
  if (v.is_object() && v.contains("value") && v["value"].is_string()) return v["value"].get<std::string>();
  return v.dump();
}

util::Result<std::map<std::string, RawRecord>> readOnce(const util::Context& ctx, const Client& client,
                                                        const std::string& table, const std::string& encodedQuery,
                                                        size_t limit, const std::vector<std::string>& fields) {
  // Stored values, not display values: the fields as a write would send them back.
  QueryParams params = {{"sysparm_query", encodedQuery},
                        {"sysparm_display_value", "false"},
                        {"sysparm_exclude_reference_link", "true"},
                        {"sysparm_limit", std::to_string(limit)}};
  // sys_id is always added because the result is keyed by it. Fields "a" and "b" give
  // "sys_id,a,b"; an empty list leaves the parameter out.
  if (!fields.empty()) params["sysparm_fields"] = "sys_id," + util::Join(fields, ",");
  auto url = detail::buildTableURL(client.BaseURL(), table, params);
  if (!url) return url.error();
  auto body = SendApiRequest(ctx, client, {"GET", *url, "", ""});
  if (!body) return body.error();
  // With exceptions off, bad JSON yields a discarded value, which is not an object and so ends in
  // the error below.
  const auto doc = nlohmann::json::parse(*body, nullptr, false);
  if (!doc.is_object() || !doc.contains("result") || !doc["result"].is_array()) {
    return util::Error("decode JSON: the answer holds no list of records");
  }
  std::map<std::string, RawRecord> out;
  for (const auto& row : doc["result"]) {
    if (!row.is_object()) continue;
    RawRecord rec;
    for (auto it = row.begin(); it != row.end(); ++it) rec[it.key()] = fieldText(it.value());
    // Copied, because rec is moved from in the next statement. A row without the field gets an
    // empty id here.
    const std::string id = rec["sys_id"];
    // Rows whose id does not pass the check are left out silently; of two rows with the same id
    // the later one stays.
    if (util::IsSysID(id)) out[id] = std::move(rec);
  }
  return out;
}

}  // namespace

util::Result<std::map<std::string, RawRecord>> ReadRecordsCtx(const util::Context& ctx, const Client& client,
                                                              const std::string& table,
                                                              const std::vector<std::string>& sysIDs,
                                                              const std::vector<std::string>& fields) {
  // The table name becomes part of the URL path without escaping, so it is checked before use.
  if (!IsTableName(table)) return util::Error("not a table name: " + util::Quote(table));
  for (const auto& id : sysIDs) {
    // They go into the query as they are.
    if (!util::IsSysID(id)) return util::Error("not a sys_id: " + util::Quote(id));
  }
  // Field names are joined with commas, so each must be a plain name.
  for (const auto& f : fields) {
    if (!IsTableName(f)) return util::Error("not a field name: " + util::Quote(f));
  }
  std::map<std::string, RawRecord> out;
  // 250 ids give chunks of 100, 100 and 50. An empty id list sends no request and returns an empty
  // map.
  for (size_t from = 0; from < sysIDs.size(); from += kRecordsPerRead) {
    const std::vector<std::string> chunk(
        sysIDs.begin() + static_cast<std::ptrdiff_t>(from),
        sysIDs.begin() + static_cast<std::ptrdiff_t>(std::min(sysIDs.size(), from + kRecordsPerRead)));
    // The retry covers one chunk, so chunks already read are not fetched again. The limit equals
    // the chunk size, enough for one row per id.
    auto part = RetryRateLimited(ctx, client, [&] {
      return readOnce(ctx, client, table, "sys_idIN" + util::Join(chunk, ","), chunk.size(), fields);
    });
    if (!part) return part.error().Wrap("reading " + table);
    // merge keeps the entry already in out if an id turns up again in a later chunk.
    out.merge(*part);
  }
  return out;
}

// Makes one request and does not page: matches beyond the limit are missing from the map without
// any error. The query text is not checked, only encoded into the URL.
util::Result<std::map<std::string, RawRecord>> ReadWhereCtx(const util::Context& ctx, const Client& client,
                                                            const std::string& table, const std::string& encodedQuery,
                                                            size_t limit, const std::vector<std::string>& fields) {
  if (!IsTableName(table)) return util::Error("not a table name: " + util::Quote(table));
  for (const auto& f : fields) {
    if (!IsTableName(f)) return util::Error("not a field name: " + util::Quote(f));
  }
  auto read = RetryRateLimited(ctx, client, [&] { return readOnce(ctx, client, table, encodedQuery, limit, fields); });
  if (!read) return read.error().Wrap("reading " + table);
  return read;
}

}  // namespace sn
