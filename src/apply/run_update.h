#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "apply/apply_plan.h"
#include "apply/plan.h"
#include "model/flow.h"
#include "schema/flow_def.h"
#include "sn/client.h"
#include "util/context.h"
#include "util/error.h"

namespace apply {

// Where and when the backup of an update is written.
struct BackupPlace {
  std::string home;  // empty: the user's home directory
  std::chrono::system_clock::time_point now = std::chrono::system_clock::now();
  // Called with the backup's path once it is saved, before the first write.
  std::function<void(const std::string&)> saved;
};

// What the writes of a reviewed update came to.
struct UpdateRun {
  ApplyOutcome outcome;
  std::string backup;  // the backup's path
  // Whether the backup records the flow's state after the run, so that an
  // update from it is accepted (after a success, or a failed undo); the
  // reason when it could not be.
  std::optional<util::Error> restampFailure;
};

// The writes of an update whose plan was reviewed against `current` (the
// flow's export with identities and fresh stamps): the backup (`current` as
// it is) is saved first; each call learns what its record must still be just
// before the writes; the plan is applied; then, unless nothing was written,
// the flow is read again and the backup stamped with its state (a write and
// its undo move the stamps too), so that updating from it puts the flow back.
// Fails
// (with nothing written) only when the backup cannot be saved.
util::Result<UpdateRun> RunUpdateCtx(const util::Context& ctx, const sn::Client& client, const schema::FlowDef& current,
                                     Plan plan, const BackupPlace& place, const ApplyOptions& options = {});

}  // namespace apply
