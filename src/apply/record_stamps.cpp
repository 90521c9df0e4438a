/*
 * Tracks whether a flow's records changed between an export and an update, by their update time,
 * change count and last author. FlowRecords lists the records the identities name, ReadStampsCtx
 * fetches their stamps and PutStamps stores them in the metadata. StampIdentitiesCtx runs these in
 * that order and then adds the stamps of separately kept inputs, which must come last because
 * PutStamps empties `Records`. ExpectStamps later turns stored counts into preconditions on a
 * plan's calls.
 */
#include "apply/record_stamps.h"

#include <algorithm>

#include "apply/record_tables.h"
#include "apply/step_input_records.h"
#include "convert/flow_to_def.h"
#include "sn/table_read.h"
#include "util/sys_id.h"
#include "util/text.h"

namespace apply {

namespace {

// A missing field reads as empty, so a row with none of the three stamp fields gives an empty
// stamp.
std::string field(const std::map<std::string, std::string>& fields, const char* name) {
  auto it = fields.find(name);
  return it == fields.end() ? std::string() : it->second;
}

void addNamed(std::vector<FlowRecord>& out, RecordKind kind, const char* table, const char* noun,
              const std::map<std::string, std::string>& byName) {
  for (const auto& [name, sysID] : byName)
    out.push_back({kind, table, sysID, std::string(noun) + " " + util::Quote(name)});
}

}  // namespace

std::vector<FlowRecord> FlowRecords(const std::string& flowSysID, const schema::FlowMeta& meta) {
  std::vector<FlowRecord> out;
  out.push_back({RecordKind::Flow, kFlowTable, flowSysID, "the flow record"});
  if (!meta.TriggerSysID.empty()) out.push_back({RecordKind::Trigger, kTriggerTable, meta.TriggerSysID, "the trigger"});
  addNamed(out, RecordKind::Input, kInputTable, "input", meta.Inputs);
  addNamed(out, RecordKind::Output, kOutputTable, "output", meta.Outputs);
  addNamed(out, RecordKind::Variable, kVariableTable, "variable", meta.Variables);
  addNamed(out, RecordKind::Stage, kStageTable, "stage", meta.Stages);
  for (const auto& [uiid, step] : meta.Steps) {
    out.push_back({RecordKind::Step, StepTableNamed(step.Type), step.SysID, "step " + uiid});
  }
  // A block is in the flow-logic table of one generation or the other; the
  // one that does not have it leaves it out of its answer.
  for (const Generation gen : {Generation::Second, Generation::First}) {
    // Each block is thus listed twice, with the same sys_id under two tables. Code that collects
    // ids from this list has to expect duplicates.
    for (const auto& [key, block] : meta.Containers) {
      out.push_back(
          {RecordKind::Step, StepTableNamed("flowLogic", gen), block.SysID, block.Kind + " block " + block.UIID});
    }
  }
  // Only records with a real sys_id can be asked for (a damaged file may name others).
  std::erase_if(out, [](const FlowRecord& r) { return !util::IsSysID(r.sysID); });
  return out;
}

util::Result<std::map<std::string, schema::RecordStamp>> ReadStampsCtx(const util::Context& ctx,
                                                                       const sn::Client& client,
                                                                       const std::vector<FlowRecord>& records) {
  // Ids are grouped so that each table is read with one ReadRecordsCtx call, not one per record.
  std::map<std::string, std::vector<std::string>> byTable;
  for (const auto& r : records) byTable[r.table].push_back(r.sysID);
  std::map<std::string, schema::RecordStamp> out;
  for (const auto& [table, ids] : byTable) {
    auto rows = sn::ReadRecordsCtx(ctx, client, table, ids, sn::kStampFields);
    if (!rows) return rows.error().Wrap("reading the change stamps");
    // Keyed by sys_id alone, so a block listed under two tables ends with one stamp, from the
    // table that returned it.
    for (const auto& [id, row] : *rows) out[id] = StampOf(row);
  }
  return out;
}

void PutStamps(schema::FlowMeta& meta, const std::string& flowSysID,
               const std::map<std::string, schema::RecordStamp>& stamps) {
  // Null means no stamp was read for the id; flow and step fields then keep the values they had.
  auto stampOf = [&stamps](const std::string& id) -> const schema::RecordStamp* {
    auto it = stamps.find(id);
    return it == stamps.end() ? nullptr : &it->second;
  };
  // StampIdentitiesCtx passes no stamp for the flow record, so on that path the values read with
  // the flow stay in place.
  if (const auto* s = stampOf(flowSysID)) {
    meta.UpdatedOn = s->UpdatedOn;
    meta.ModCount = s->ModCount;
    meta.UpdatedBy = s->UpdatedBy;
  }
  for (auto& [uiid, step] : meta.Steps) {
    if (const auto* s = stampOf(step.SysID)) {
      step.UpdatedOn = s->UpdatedOn;
      step.ModCount = s->ModCount;
      step.UpdatedBy = s->UpdatedBy;
    }
  }
  // Every other record keeps its stamps in `Records`.
  std::vector<std::string> others = {meta.TriggerSysID};
  for (const auto* byName : {&meta.Inputs, &meta.Outputs, &meta.Variables, &meta.Stages}) {
    for (const auto& [name, id] : *byName) others.push_back(id);
  }
  for (const auto& [key, block] : meta.Containers) others.push_back(block.SysID);
  // Rebuilt from nothing, so a record that is gone from the instance does not keep an old stamp.
  // Entries from elsewhere are lost here and must be added after this call.
  meta.Records.clear();
  for (const auto& id : others) {
    if (const auto* s = stampOf(id); s != nullptr && !s->empty()) meta.Records[id] = *s;
  }
}

util::Status StampIdentitiesCtx(const util::Context& ctx, const sn::Client& client, schema::FlowDef& def) {
  // Without identities or a flow sys_id there is nothing to stamp, which counts as success.
  if (!def.Metadata || def.SysID.empty()) return {};
  // The flow record's stamps came with it, read before the rest of the flow.
  auto records = FlowRecords(def.SysID, *def.Metadata);
  std::erase_if(records, [](const FlowRecord& r) { return r.kind == RecordKind::Flow; });
  auto stamps = ReadStampsCtx(ctx, client, records);
  if (!stamps) return stamps.error();
  PutStamps(*def.Metadata, def.SysID, *stamps);
  // Inputs kept in records of their own (the trigger's, and a first
  // generation step's) carry stamps of their own.
  std::vector<std::string> owners;
  for (const auto& r : records) {
    if (r.kind == RecordKind::Step || r.kind == RecordKind::Trigger) owners.push_back(r.sysID);
  }
  std::sort(owners.begin(), owners.end());
  // std::unique drops only neighbouring duplicates, hence the sort before it. The duplicates come
  // from blocks, which FlowRecords lists once per generation.
  owners.erase(std::unique(owners.begin(), owners.end()), owners.end());
  auto held = InputRecordsOfCtx(ctx, client, owners);
  if (!held) return held.error().Wrap("reading the change stamps");
  // Added after PutStamps, which would otherwise clear them. Rows without stamp fields get no
  // entry.
  for (const auto& [id, row] : *held) {
    if (const auto stamp = StampOf(row); !stamp.empty()) def.Metadata->Records[id] = stamp;
  }
  return {};
}

util::Result<schema::FlowDef> StampedDefinitionCtx(const util::Context& ctx, const sn::Client& client,
                                                   const model::Flow& flow, convert::ExportNotes* notes) {
  schema::FlowDef def = convert::FlowToDef(flow, convert::ExportForm::WithIdentities, notes);
  // A definition that came without identities is returned as it is, with no read from the
  // instance.
  if (!def.Metadata) return def;
  // The flow's and the steps' stamps came with the records read; the others
  // are read now, and a flow or step changed in between shows that the
  // document may be older than the stamps.
  const schema::FlowMeta fetched = *def.Metadata;
  // `fetched` has to be a copy: this call overwrites the step stamps inside `def`, and the old
  // ones are needed for the comparison.
  if (auto st = StampIdentitiesCtx(ctx, client, def); !st) return st.error();
  bool moved = !fetched.ModCount.empty() && fetched.ModCount != def.Metadata->ModCount;
  for (const auto& [uiid, step] : fetched.Steps) {
    auto it = def.Metadata->Steps.find(uiid);
    // A step read with count 4 that now has 5 sets `moved`. A step that had no count when it was
    // read is not compared, as there is nothing to hold the new count against.
    moved =
        moved || (!step.ModCount.empty() && it != def.Metadata->Steps.end() && it->second.ModCount != step.ModCount);
  }
  if (moved) {
    // The Conflict kind lets a caller tell this case, where a new export can help, from a failed
    // read.
    return util::Error("the flow changed on the instance while it was read; export it again",
                       util::ErrorKind::Conflict);
  }
  return def;
}

util::Result<convert::ExportedDocument> ExportDocumentCtx(const util::Context& ctx, const sn::Client& client,
                                                          const model::Flow& flow, convert::ExportForm form) {
  // Other forms carry no stamps, so they are written without asking the instance.
  if (form != convert::ExportForm::WithIdentities) return convert::ExportDocument(flow, form);
  convert::ExportNotes notes;
  auto def = StampedDefinitionCtx(ctx, client, flow, &notes);
  if (!def) return def.error();
  // The notes were filled while the definition was built, so they can be moved out only now.
  return convert::WriteDocument(*def, std::move(notes));
}

void ExpectStamps(Plan& plan, const schema::FlowMeta& live) {
  // Gathers the flow's, the steps' and the other records' counts into one lookup by sys_id, so the
  // loop below need not know which kind of record a call changes.
  std::map<std::string, std::string> counts = {{plan.flowSysID, live.ModCount}};
  for (const auto& [uiid, step] : live.Steps) counts[step.SysID] = step.ModCount;
  for (const auto& [id, stamp] : live.Records) counts[id] = stamp.ModCount;
  for (auto& c : plan.calls) {
    if (c.method == Method::Post) {
      // An insert has no earlier state to compare; what matters is that its sys_id is not taken.
      c.precondition = Precondition::Free;
      continue;
    }
    c.precondition = Precondition::Unchanged;
    auto it = counts.find(c.sysID);
    // A record the identities give no count for gets an empty string, while its precondition is
    // still Unchanged.
    c.seenModCount = it == counts.end() ? std::string() : it->second;
  }
}

schema::RecordStamp StampOf(const std::map<std::string, std::string>& fields) {
  return {field(fields, "sys_updated_on"), field(fields, "sys_mod_count"), field(fields, "sys_updated_by")};
}

}  // namespace apply
