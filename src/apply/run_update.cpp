#include "apply/run_update.h"

#include <sstream>

#include "apply/backup.h"
#include "apply/record_stamps.h"
#include "apply/update_review.h"
#include "model/assembly.h"
#include "sn/fetch_pipeline.h"

namespace apply {

namespace {

// The backup stamped with the flow's state as it is now.
util::Status restamp(const sn::Client& client, const schema::FlowDef& before, const std::string& path) {
  const util::Context ctx = util::Context::Background();
  auto flow = FetchFlowCtx(ctx, client, before.SysID);
  if (!flow) return flow.error();
  auto now = StampedDefinitionCtx(ctx, client, **flow);
  if (!now) return now.error();
  return RewriteBackup(path, RestorableBackup(before, *now->Metadata));
}

}  // namespace

util::Result<std::shared_ptr<model::Flow>> FetchFlowCtx(const util::Context& ctx, const sn::Client& client,
                                                        const std::string& sysID) {
  std::ostringstream warnings;  // what the fetch could not read is no part of the records written
  auto data = sn::FetchAllCtx(ctx, client, sysID, sn::ActionIO::Skip, nullptr, warnings);
  if (!data) return data.error();
  auto built = model::BuildFlow(*data);
  if (!built) return built.error().Wrap("building flow model");
  return std::shared_ptr<model::Flow>(std::move(*built));
}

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
  if (auto st = restamp(client, current, run.backup); !st) run.restampFailure = st.error();
  return run;
}

}  // namespace apply
