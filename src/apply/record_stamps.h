#pragma once

#include <map>
#include <string>
#include <vector>

#include "apply/plan.h"
#include "convert/export_document.h"
#include "convert/export_notes.h"
#include "model/flow.h"
#include "schema/flow_def.h"
#include "sn/client.h"
#include "util/context.h"
#include "util/error.h"

namespace apply {

// A record of a flow that a run may write or delete, as a definition's
// identities name it.
struct FlowRecord {
  RecordKind kind = RecordKind::Step;
  std::string table, sysID;
  std::string what;  // how messages name it: `input "note"`, `step 1f0a...`
};

// Every record the identities name: the flow (`flowSysID`), its trigger, each
// input, output, variable and stage, each step and each block record.
std::vector<FlowRecord> FlowRecords(const std::string& flowSysID, const schema::FlowMeta& meta);

// The change stamps of these records, batched by table, by sys_id; a record
// the instance does not have is left out.
util::Result<std::map<std::string, schema::RecordStamp>> ReadStampsCtx(const util::Context& ctx,
                                                                       const sn::Client& client,
                                                                       const std::vector<FlowRecord>& records);

// Puts the stamps into the identities: the flow's own, each step's, and every
// other record's in `Records` (only of records the identities name).
void PutStamps(schema::FlowMeta& meta, const std::string& flowSysID,
               const std::map<std::string, schema::RecordStamp>& stamps);

// Reads and puts the stamps of every record a definition with identities
// names, so that a later update can tell what changed since.
util::Status StampIdentitiesCtx(const util::Context& ctx, const sn::Client& client, schema::FlowDef& def);

// The flow as an export with identities writes it, with the change stamps of
// its records read from the instance.
util::Result<schema::FlowDef> StampedDefinitionCtx(const util::Context& ctx, const sn::Client& client,
                                                   const model::Flow& flow, convert::ExportNotes* notes = nullptr);

// The document an export writes; with identities, the stamps of the flow's
// records are read first, so that an update from it can tell what changed.
util::Result<convert::ExportedDocument> ExportDocumentCtx(const util::Context& ctx, const sn::Client& client,
                                                          const model::Flow& flow, convert::ExportForm form);

// Gives the calls of an update the preconditions the applier checks just
// before it writes: a record to change or delete must still have the change
// count `live` (the flow's stamped identities the plan was checked against)
// records for it, and a record to insert must find its sys_id free.
void ExpectStamps(Plan& plan, const schema::FlowMeta& live);

// The stamp of a record as the Table API gives its fields.
schema::RecordStamp StampOf(const std::map<std::string, std::string>& fields);

}  // namespace apply
