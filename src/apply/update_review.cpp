/*
 * Plans an update without writing anything, in stages that can each end it: identities and
 * conflicts are checked first, then the two definitions are paired, and the writes are planned
 * only when they differ. Conflicts and cancellation are returned as errors, while other planning
 * failures go into `refused` beside the difference. The same pair feeds both the difference and
 * the writes. The backup text is built separately, from the definition before the update and the
 * identities after it.
 */
#include "apply/update_review.h"

#include <map>
#include <set>

#include "apply/conflicts.h"
#include "apply/generation.h"
#include "apply/resolve_names.h"
#include "apply/step_input_records.h"
#include "apply/update_plan.h"
#include "model/pills.h"
#include "schema/vocabulary.h"
#include "sn/table_read.h"
#include "util/sys_id.h"

namespace apply {

namespace {

// Pills by the text a document shows for them, for writing them back; a text
// that two pills share names neither.
std::map<std::string, std::string> pillsByDisplay(const model::Flow& flow) {
  std::map<std::string, std::string> out;
  std::set<std::string> shared;
  for (const auto& [name, display] : model::PillDisplays(flow.DataPills)) {
    // Shared texts are erased only after the loop. With three pills showing one text, erasing at
    // the second would let the third back in as if it were unique.
    if (!out.emplace(display, name).second) shared.insert(display);
  }
  for (const auto& d : shared) out.erase(d);
  return out;
}

util::Result<Plan> planWrites(const util::Context& ctx, const sn::Client& client, const model::Flow& flow,
                              const PairedUpdate& paired, IdSource& ids) {
  const auto displays = pillsByDisplay(flow);
  // Layout and name lookup need the instance's pill names, so they work on a restored copy;
  // EncodeUpdate takes the pair as it is and restores through `displays`.
  schema::FlowDef after = paired.after;
  RestorePills(after, displays);
  auto layout = LayOutOnRecords(after, *paired.before.Metadata, ids);
  if (!layout) return layout.error();
  auto gen = DetectGenerationCtx(ctx, client);
  if (!gen) return gen.error();
  if (auto st = CheckWritable(*gen, *layout); !st) return st.error();
  // The trigger's table and condition are value records of the trigger.
  TriggerWanted trigger;
  if (after.Trigger && schema::Vocab().tableRequiredTriggers.count(after.Trigger->Type) > 0) {
    trigger = {after.Trigger->Type, paired.before.Metadata->TriggerSysID};
  }
  // An empty type means that no trigger table has to be resolved, and a null pointer says so.
  auto names = ResolveNamesCtx(ctx, client, *layout, trigger.type.empty() ? nullptr : &trigger);
  if (!names) return names.error();
  names->generation = *gen;
  if (*gen == Generation::First) {
    // The step inputs are records of their own: an update changes the ones
    // the steps hold.
    std::vector<std::string> steps;
    for (const auto& [uiid, step] : paired.before.Metadata->Steps) {
      // Only well-formed sys_ids go into the lookup; other identities are passed over.
      if (util::IsSysID(step.SysID)) steps.push_back(step.SysID);
    }
    for (const auto& [key, block] : paired.before.Metadata->Containers) {
      if (util::IsSysID(block.SysID)) steps.push_back(block.SysID);
    }
    if (auto st = ReadFirstGenerationInputsCtx(ctx, client, *names, steps); !st) return st.error();
  }
  auto update = EncodeUpdate(paired, *names, ids, displays);
  if (!update) return update.error();
  std::map<std::string, sn::RawRecord> records;
  for (const auto& [table, sysIDs] : RecordsToRead(*update)) {
    auto read = sn::ReadRecordsCtx(ctx, client, table, sysIDs);
    if (!read) return read.error();
    // Records of all tables share one map keyed by sys_id; merge keeps the entry already there if
    // a key repeats.
    records.merge(*read);
  }
  return CompleteUpdate(std::move(*update), records);
}

}  // namespace

util::Result<UpdateReview> ReviewUpdateCtx(const util::Context& ctx, const sn::Client& client, const model::Flow& flow,
                                           const schema::FlowDef& current, const schema::FlowDef& edited,
                                           IdSource& ids) {
  if (!edited.Metadata || !current.Metadata) return util::Error("the definition carries no identities");
  if (const auto changed = Conflicts(*edited.Metadata, *current.Metadata); !changed.empty()) {
    std::string msg = "the flow changed on the instance since the definition was exported:";
    for (const auto& c : changed) msg += "\n  - " + c;
    return util::Error(msg, util::ErrorKind::Conflict);
  }
  UpdateReview review;
  const PairedUpdate paired = PairUpdate(current, edited);
  review.diff = paired.diff;
  // Equal sides end here with no plan and no refusal, before planWrites sends its first request.
  if (review.diff.empty()) return review;
  auto plan = planWrites(ctx, client, flow, paired, ids);
  if (!plan) {
    // A cancelled run says nothing about whether the writes are possible, so it must not be
    // reported as a refusal.
    if (plan.error().Is(util::ErrorKind::Cancelled)) return plan.error();
    review.refused = plan.error();
    return review;
  }
  // A record the definition names without stamps is written only when its
  // content is what the definition says it was, which a write shows it is not.
  if (const auto unknown = UnstampedWrites(*plan, Unstamped(*edited.Metadata)); !unknown.empty()) {
    std::string msg = "whether the flow changed on the instance since the definition was exported cannot be told:";
    for (const auto& u : unknown) msg += "\n  - " + u;
    return util::Error(msg, util::ErrorKind::Conflict);
  }
  review.plan = std::move(*plan);
  return review;
}

std::string RestorableBackup(const schema::FlowDef& before, const schema::FlowMeta& after) {
  schema::FlowDef doc = before;
  schema::FlowMeta meta = after;
  for (const auto& [uiid, step] : before.Metadata->Steps) {
    // Only steps absent from `after` are added. If steps A and B existed before and only A
    // remains, A keeps its new stamps and B returns with its old sys_id and type.
    if (meta.Steps.count(uiid) == 0) meta.Steps[uiid] = schema::StepMeta{step.SysID, step.Type, "", "", ""};
  }
  doc.Metadata = std::move(meta);
  return schema::Write(doc);
}

}  // namespace apply
