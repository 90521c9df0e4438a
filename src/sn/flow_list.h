#pragma once

#include <optional>
#include <string>
#include <vector>

#include "sn/client.h"
#include "util/context.h"
#include "util/error.h"

namespace sn {

// What a list of flows is narrowed to; empty members do not narrow it.
struct FlowListQuery {
  std::string nameContains;  // part of the name
  std::string type;          // "flow" or "subflow"
  std::string scopeID;       // the application scope's sys_id ("global")
  std::optional<bool> active;
  int limit = 20;  // 1 to kMaxFlowListLimit
  int offset = 0;
};
constexpr int kMaxFlowListLimit = 100;

// One flow as a list shows it.
struct FlowListRow {
  std::string sysID, name, type, status;  // type and status: the stored values
  bool active = false;
  std::string scope, scopeID;        // the scope's name and sys_id
  std::string updatedOn, updatedBy;  // as stored, UTC
};

struct FlowListPage {
  std::vector<FlowListRow> rows;
  bool more = false;  // another page follows
};

// Refuses a query the Table API would read as something else: a name part
// holding "^" (which joins conditions) or a line break, a type other than
// flow or subflow, a scope that is not a sys_id-like word, a limit or offset
// out of range.
util::Status CheckFlowListQuery(const FlowListQuery& q);

// Reads one page of sys_hub_flow, newest change first, with one Table API
// query (one row more than the page, to know whether another follows).
util::Result<FlowListPage> ListFlows(const util::Context& ctx, const Client& client, const FlowListQuery& q);

}  // namespace sn
