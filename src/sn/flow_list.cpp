#include "sn/flow_list.h"

#include "sn/records.h"
#include "sn/table_query.h"

namespace sn {

namespace {

bool scopeWord(const std::string& s) {
  if (s.empty() || s.size() > 64) return false;
  for (char c : s) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    if (!ok) return false;
  }
  return true;
}

std::string encodedQuery(const FlowListQuery& q) {
  std::string out;
  auto add = [&out](const std::string& term) { out += (out.empty() ? "" : "^") + term; };
  if (!q.nameContains.empty()) add("nameLIKE" + q.nameContains);
  if (!q.type.empty()) add("type=" + q.type);
  if (!q.scopeID.empty()) add("sys_scope=" + q.scopeID);
  if (q.active) add(std::string("active=") + (*q.active ? "true" : "false"));
  add("ORDERBYDESCsys_updated_on");
  return out;
}

}  // namespace

util::Status CheckFlowListQuery(const FlowListQuery& q) {
  if (q.nameContains.find_first_of("^\r\n") != std::string::npos) {
    return util::Error("q must not hold ^ or a line break");
  }
  if (!q.type.empty() && q.type != "flow" && q.type != "subflow") {
    return util::Error("type must be 'flow' or 'subflow'");
  }
  if (!q.scopeID.empty() && !scopeWord(q.scopeID)) return util::Error("scope must be a scope's sys_id");
  if (q.limit < 1 || q.limit > kMaxFlowListLimit) {
    return util::Error("limit must be from 1 to " + std::to_string(kMaxFlowListLimit));
  }
  if (q.offset < 0) return util::Error("offset must not be negative");
  return {};
}

util::Result<FlowListPage> ListFlows(const util::Context& ctx, const Client& client, const FlowListQuery& q) {
  if (auto st = CheckFlowListQuery(q); !st) return st.error();
  const QueryParams params{
      {"sysparm_query", encodedQuery(q)},
      {"sysparm_fields", "sys_id,name,type,status,active,sys_scope,sys_updated_on,sys_updated_by"},
      {"sysparm_limit", std::to_string(q.limit + 1)},
      {"sysparm_offset", std::to_string(q.offset)},
  };
  auto rows = query<SNFlow>(ctx, client, "sys_hub_flow", params);
  if (!rows) return rows.error().Wrap("list flows");
  FlowListPage page;
  page.more = static_cast<int>(rows->size()) > q.limit;
  if (page.more) rows->resize(static_cast<size_t>(q.limit));
  for (const SNFlow& f : *rows) {
    page.rows.push_back(FlowListRow{f.SysID.Value, f.Name.String(), f.Type.Value, f.Status.Value,
                                    f.Active.Value == "true", f.SysScope.String(), f.SysScope.Value,
                                    f.SysUpdatedOn.Value, f.SysUpdatedBy.String()});
  }
  return page;
}

}  // namespace sn
