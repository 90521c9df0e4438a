#pragma once

#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "apply/flow_diff.h"
#include "apply/layout.h"
#include "apply/minted_ids.h"
#include "apply/plan.h"
#include "apply/resolve_names.h"
#include "apply/stored_values.h"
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

// An edited definition paired with the flow it updates, once: the edited
// steps carry the uuids of the records they were paired with, and the
// difference of the two sides is the update's review. The writes are made
// from the same two sides, so the review and the writes never disagree.
struct PairedUpdate {
  schema::FlowDef before, after;
  FlowDiff diff;
};

// Pairs `edited` with `current` (the flow exported with identities), read
// back as its export reads, so that a part the edit did not touch compares
// equal to itself.
PairedUpdate PairUpdate(const schema::FlowDef& current, const schema::FlowDef& edited);

// The entries of one step's stored values that an update changes: only those
// of inputs whose value the review shows changed.
struct ValuesEdit {
  size_t call = 0;    // the PATCH that writes them
  std::string field;  // "values" or "subflow_inputs"
  std::vector<EntryChange> entries;
};

// An update before the instance's records are read.
struct UpdatePlan {
  Plan plan;
  std::vector<ValuesEdit> values;
  std::string labelCache;  // the label cache the edited document's pills need
};

// The writes that turn the flow into the edited document: both sides are
// encoded onto the flow's records, and each record whose meaning differs
// becomes a call, filed under the part of the review it writes. A PATCH
// sends only the fields that differ, and of a step's stored values only the
// entries of changed inputs; a new record is a POST with a minted sys_id, a
// record the edited document no longer has is a DELETE. The flow's status
// and activity are never written. Pills shown by their display text are
// written back as the pills `displayToName` names.
util::Result<UpdatePlan> EncodeUpdate(const PairedUpdate& paired, const ResolvedNames& names, IdSource& ids,
                                      const std::map<std::string, std::string>& displayToName = {});

// The records an update must read before it writes, by table: every record
// it changes or deletes, and the flow record.
std::map<std::string, std::vector<std::string>> RecordsToRead(const UpdatePlan& update);

// Completes an update with the records as the instance holds them (by
// sys_id): a step's stored values keep every entry the document did not
// change byte for byte, the flow's label cache keeps its pills, and each call
// learns what puts its record back. An action step that holds its values
// twice (`values` and `action_inputs`) has both written alike. Refuses a
// record the instance no longer has, one that belongs to the flow's
// published snapshot rather than to the flow, and a step whose two copies of
// its values disagree.
util::Result<Plan> CompleteUpdate(UpdatePlan update, const std::map<std::string, sn::RawRecord>& records);

// Turns pills that a document shows by their display text ("‹Step 1 - Look
// Up Record: Record›", as export writes them) back into the instance's
// "{{name}}" pills, in every step input and else-if condition.
void RestorePills(schema::FlowDef& doc, const std::map<std::string, std::string>& displayToName);

}  // namespace apply
