#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "sn/client.h"
#include "sn/records.h"
#include "util/context.h"
#include "util/error.h"

namespace sn {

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
