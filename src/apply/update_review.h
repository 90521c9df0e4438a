#pragma once

#include <optional>
#include <string>

#include "apply/flow_diff.h"
#include "apply/minted_ids.h"
#include "apply/plan.h"
#include "model/flow.h"
#include "schema/flow_def.h"
#include "sn/client.h"
#include "util/context.h"
#include "util/error.h"

namespace apply {

// What an update of a flow would do, before anything is written.
struct UpdateReview {
  FlowDiff diff;
  // The writes; none when nothing differs or when they cannot be made.
  std::optional<Plan> plan;
  // Why the writes cannot be made (a record of the published snapshot, a
  // name the instance lacks...), while the difference still stands.
  std::optional<util::Error> refused;
};

// Reviews `edited`, a definition with identities, against the flow as it is
// now (`flow`, and `current`, its export with identities and fresh stamps).
// Fails with a Conflict error naming every change when a record of the flow
// changed on the instance since the definition was exported (see
// `Conflicts`), and when the writes would change a record the definition
// names without stamps. Then compares the two and plans the writes, reading
// the records they would change; sends only GET requests.
util::Result<UpdateReview> ReviewUpdateCtx(const util::Context& ctx, const sn::Client& client, const model::Flow& flow,
                                           const schema::FlowDef& current, const schema::FlowDef& edited,
                                           IdSource& ids);

// The backup of a flow (`before`, as exported before the update) made ready
// to put the flow back once the update has landed: its identities and change
// stamps are those of the flow after the update (`after`), and the steps the
// update removed keep theirs without stamps, so that an update from it
// brings them back under their own sys_ids.
std::string RestorableBackup(const schema::FlowDef& before, const schema::FlowMeta& after);

}  // namespace apply
