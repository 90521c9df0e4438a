/*
 * Lists flows of the instance in two ways. ListFlows reads one page for a browser, built from
 * separate filters; ListFlowsCtx reads all the flows of a scope or an encoded query, page after
 * page. Both run their check function before anything is sent, because the filter text is then
 * joined into the query without escaping. A scope given by name costs one extra lookup to turn it
 * into a sys_id.
 */
#include "sn/flow_list.h"

#include <algorithm>

#include "sn/records.h"
#include "sn/table_query.h"
#include "util/sys_id.h"
#include "util/text.h"

namespace sn {

namespace {

// Takes 1 to 64 lower-case letters, digits or underscores: a hexadecimal sys_id and "global" pass,
// "Global" does not. Neither "^" nor "=" can get through, so the word stays inside its
// "sys_scope=" term.
bool scopeWord(const std::string& s) {
  if (s.empty() || s.size() > 64) return false;
  for (char c : s) {
    const bool ok = (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
    if (!ok) return false;
  }
  return true;
}

// Values go in unescaped, so q must have passed CheckFlowListQuery. With nameContains "mail" and
// active true the result is "nameLIKEmail^active=true^ORDERBYDESCsys_updated_on".
std::string encodedQuery(const FlowListQuery& q) {
  std::string out;
  auto add = [&out](const std::string& term) { out += (out.empty() ? "" : "^") + term; };
  if (!q.nameContains.empty()) add("nameLIKE" + q.nameContains);
  if (!q.type.empty()) add("type=" + q.type);
  if (!q.scopeID.empty()) add("sys_scope=" + q.scopeID);
  // An unset active adds no term and so lists both kinds; false is a filter of its own.
  if (q.active) add(std::string("active=") + (*q.active ? "true" : "false"));
  add("ORDERBYDESCsys_updated_on");
  return out;
}

// Rows per page of the listing; the pages are read one after another.
constexpr const char* kListPageRows = "500";
// The listing needs these columns only; the flow rows carry large ones (the label cache).
constexpr const char* kListFields = "sys_id,name,type,status,sys_updated_on";

bool hasControlCharacter(std::string_view s) {
  return std::any_of(s.begin(), s.end(), [](char c) {
    // Without the cast, UTF-8 bytes from 0x80 up would be negative where char is signed, and would
    // count as control characters.
    const auto u = static_cast<unsigned char>(c);
    return u < 0x20 || u == 0x7f;
  });
}

// The sys_id of the scope `name` names: its namespace wins over another
// scope's display name; two scopes of the same display name are ambiguous.
util::Result<std::string> scopeIDNamed(const util::Context& ctx, const Client& client, const std::string& name) {
  auto rows = query<SNScope>(ctx, client, "sys_scope",
                             {{"sysparm_query", "scope=" + name + "^ORname=" + name}, {"sysparm_limit", "10"}});
  if (!rows) return rows.error().Wrap("look up scope " + util::Quote(name));
  // This pass runs over all rows before display names are looked at, so a namespace match in a
  // later row still beats a display name in an earlier one.
  for (const auto& r : *rows) {
    if (r.Scope.Value == name) return r.SysID.Value;
  }
  std::vector<std::string> named;
  for (const auto& r : *rows) {
    if (r.Name.Value == name) named.push_back(r.SysID.Value);
  }
  if (named.empty()) return util::Error("no application scope is named " + util::Quote(name));
  if (named.size() > 1) {
    return util::Error("several application scopes are named " + util::Quote(name) + " (" + util::Join(named, ", ") +
                       "); give the scope's sys_id");
  }
  return named.front();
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
  // Asks for one row beyond the page: limit 20 requests 21. If 21 come back, more is set and the
  // last is dropped; it is the first row at offset + 20. If 20 or fewer come back, this is the
  // last page.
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
    // Filled by position, so the order must follow the members of FlowListRow. The scope is passed
    // twice: String() for its name, Value for its sys_id.
    page.rows.push_back(FlowListRow{f.SysID.Value, f.Name.String(), f.Type.Value, f.Status.Value,
                                    f.Active.Value == "true", f.SysScope.String(), f.SysScope.Value,
                                    f.SysUpdatedOn.Value, f.SysUpdatedBy.String()});
  }
  return page;
}

util::Status CheckFlowSelection(const FlowSelection& s) {
  const char* what = s.by == FlowSelector::Scope ? "--scope" : "--query";
  // Trimming serves this test only; the text is later used with its outer spaces.
  if (util::TrimSpace(s.text).empty()) return util::Error(std::string(what) + " is empty");
  if (s.text.size() > kMaxSelectionText) {
    return util::Error(std::string(what) + " is longer than " + std::to_string(kMaxSelectionText) + " bytes");
  }
  if (hasControlCharacter(s.text)) return util::Error(std::string(what) + " holds a control character");
  // Only a scope is refused for "^"; in an encoded query it is the normal joiner of conditions.
  if (s.by == FlowSelector::Scope && s.text.find('^') != std::string::npos) {
    return util::Error("--scope holds \"^\", which no scope name has");
  }
  return {};
}

util::Result<std::vector<SNFlow>> ListFlowsCtx(const util::Context& ctx, const Client& client,
                                               const FlowSelection& selection) {
  if (auto st = CheckFlowSelection(selection); !st) return st.error();
  std::string encoded;
  if (selection.by == FlowSelector::Scope) {
    std::string scopeID = selection.text;
    // A sys_id goes straight into the term; anything else is looked up as a namespace or display
    // name.
    if (!util::IsSysID(scopeID)) {
      auto found = scopeIDNamed(ctx, client, selection.text);
      if (!found) return found.error();
      scopeID = *found;
    }
    encoded = "sys_scope=" + scopeID;
  } else {
    encoded = selection.text;
  }
  // A fixed order keeps the pages from overlapping while they are read.
  if (encoded.find("ORDERBY") == std::string::npos) encoded += "^ORDERBYsys_id";
  auto rows = queryAllPages<SNFlow>(
      ctx, client, "sys_hub_flow",
      {{"sysparm_query", encoded}, {"sysparm_fields", kListFields}, {"sysparm_limit", kListPageRows}});
  if (!rows) return rows.error().Wrap("list flows");
  return rows;
}

}  // namespace sn
