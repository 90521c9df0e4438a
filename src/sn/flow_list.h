#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sn/client.h"
#include "sn/records.h"
#include "util/context.h"
#include "util/error.h"

namespace sn {

// The page of flows the team server's browser shows.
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

// Every flow of a scope or an encoded query, for --export-all.
// Which flows (and subflows) a listing takes.
enum class FlowSelector {
  Scope,  // those of one application scope, given by its sys_id or by its namespace or name
  Query,  // those an encoded query of the flow table selects
};

struct FlowSelection {
  FlowSelector by = FlowSelector::Scope;
  std::string text;  // the scope, or the encoded query
};

// The longest encoded query or scope name taken.
constexpr size_t kMaxSelectionText = 4096;

// Refuses a selection that cannot be sent as it is meant: an empty or overlong
// text, control characters, or a scope name holding "^", which would end the
// term it is placed in and start another.
util::Status CheckFlowSelection(const FlowSelection& selection);

// The flows selected, each with its sys_id, name, type, status and
// sys_updated_on, in sys_id order. The text reaches the instance only as the
// value of "sysparm_query", encoded as a URL's query value. A scope given by
// name is looked up first; none of that name is an error.
util::Result<std::vector<SNFlow>> ListFlowsCtx(const util::Context& ctx, const Client& client,
                                               const FlowSelection& selection);

}  // namespace sn
