/*
 * Runs the writes of an update between two saves of its backup. The flow's present state goes to
 * disk first, then the plan is told which stamps to expect and applied, and last the flow is read
 * again so the backup carries its new stamps. This order matters: a backup taken later would
 * already hold the changes.
 */
#include "apply/run_update.h"

#include "apply/backup.h"
#include "apply/record_stamps.h"
#include "apply/update_review.h"
#include "model/load_flow.h"

namespace apply {

namespace {

// The backup stamped with the flow's state as it is now.
util::Status restamp(const sn::Client& client, const schema::FlowDef& before, const std::string& path) {
  // A context of its own, since the caller's may already be cancelled when the writes end.
  const util::Context ctx = util::Context::Background();
  auto loaded = model::LoadFlowCtx(ctx, client, before.SysID, model::WorkingCopyOptions());
  if (!loaded) return loaded.error();
  auto now = StampedDefinitionCtx(ctx, client, *loaded->flow);
  if (!now) return now.error();
  return RewriteBackup(path, RestorableBackup(before, *now->Metadata));
}

}  // namespace

util::Result<UpdateRun> RunUpdateCtx(const util::Context& ctx, const sn::Client& client, const schema::FlowDef& current,
                                     Plan plan, const BackupPlace& place, const ApplyOptions& options) {
  if (!current.Metadata) return util::Error("the flow on the instance has no identities to update");
  auto backup = SaveBackup(place.home, current.SysID, schema::Write(current), place.now);
  if (!backup) return backup.error().Wrap("saving a backup before the update");
  UpdateRun run;
  run.backup = *backup;
  if (place.saved) place.saved(run.backup);
  ExpectStamps(plan, *current.Metadata);
  run.outcome = ApplyPlanCtx(ctx, client, plan, options);
  // A run that wrote nothing left the stamps as the backup has them.
  const ApplyOutcome& o = run.outcome;
  if (!o.ok() && o.written == 0 && o.leftBehind.empty() && o.inDoubt.empty()) return run;
  // The writes are done by now, so a failed stamping is noted beside the outcome.
  if (auto st = restamp(client, current, run.backup); !st) run.restampFailure = st.error();
  return run;
}

}  // namespace apply
