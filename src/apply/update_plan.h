#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "apply/layout.h"
#include "apply/minted_ids.h"
#include "apply/plan.h"
#include "apply/resolve_names.h"
#include "schema/flow_def.h"
#include "sn/table_read.h"
#include "util/error.h"

namespace apply {

// Places a document's steps on the records a flow already has (`live`, the
// identities of an export with --with-uuid): a step keeps the sys_id and ui
// id its `uuid` names, and a block of an If, Try or Parallel the one that
// stood at its place. Steps without a uuid, and steps whose type moved them
// to another table, get new identities. A uuid the flow does not have keeps
// the identity the document's own _metadata records for it (a step an update
// removed comes back as it was); one neither has is an error naming the step.
util::Result<Layout> LayOutOnRecords(const schema::FlowDef& doc, const schema::FlowMeta& live, IdSource& ids);

// The entries of one step's stored values that an update changes, by member
// ("inputs") and name: the new entry as JSON text, or none to remove it.
struct ValuesEdit {
  size_t call = 0;    // the PATCH that writes them
  std::string field;  // "values" or "subflow_inputs"
  std::map<std::pair<std::string, std::string>, std::optional<std::string>> entries;
};

// An update before the instance's records are read.
struct UpdatePlan {
  Plan plan;
  std::vector<ValuesEdit> values;
  std::string labelCache;  // the label cache the edited document's pills need
};

// The writes that turn the flow `current` (exported with identities) into
// `edited`: both are encoded onto the flow's records, and each record that
// differs becomes a call. A PATCH sends only the fields that differ, a new
// record is a POST with a minted sys_id, a record the edited document no
// longer has is a DELETE. The flow's status and activity are never written.
util::Result<UpdatePlan> EncodeUpdate(const schema::FlowDef& current, const schema::FlowDef& edited,
                                      const ResolvedNames& names, IdSource& ids);

// The records an update must read before it writes, by table: every record
// it changes or deletes, and the flow record.
std::map<std::string, std::vector<std::string>> RecordsToRead(const UpdatePlan& update);

// Completes an update with the records as the instance holds them (by
// sys_id): a step's stored values keep every entry the document did not
// change, the flow's label cache keeps its pills, and each call learns what
// puts its record back. Refuses a record the instance no longer has, and one
// that belongs to the flow's published snapshot rather than to the flow.
util::Result<Plan> CompleteUpdate(UpdatePlan update, const std::map<std::string, sn::RawRecord>& records);

// Turns pills that a document shows by their display text ("‹Step 1 - Look
// Up Record: Record›", as export writes them) back into the instance's
// "{{name}}" pills, in every step input and else-if condition.
void RestorePills(schema::FlowDef& doc, const std::map<std::string, std::string>& displayToName);

}  // namespace apply
