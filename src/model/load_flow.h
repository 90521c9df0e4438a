#pragma once

#include <memory>
#include <string>
#include <vector>

#include "model/flow.h"
#include "sn/client.h"
#include "sn/fetch_pipeline.h"
#include "util/context.h"
#include "util/error.h"

namespace model {

// Whether a flow with parts that could not be read is still of use: a view
// shows what there is and warns; an export, a difference or a write would
// take the missing rows for missing steps.
enum class Gaps { Allowed, Refused };

// How one flow is loaded.
struct LoadOptions {
  explicit LoadOptions(Gaps gaps = Gaps::Allowed, sn::ActionIO actionIO = sn::ActionIO::Skip)
      : gaps(gaps), actionIO(actionIO) {}
  Gaps gaps;
  sn::ActionIO actionIO;
  // Views show the first copy of a record found; exports with identities
  // and writes need the flow's own records, which are the ones to write.
  sn::RecordCopy copy = sn::RecordCopy::FirstFound;
  // Called on the caller's thread before each fetch stage; may be empty.
  sn::ProgressFunc progress;
};

// The flow's own records, with no part missing: what an export with
// identities and every write start from.
inline LoadOptions WorkingCopyOptions() {
  LoadOptions o(Gaps::Refused);
  o.copy = sn::RecordCopy::WorkingCopy;
  return o;
}

// A flow fetched and built, and the parts of it that could not be read.
struct LoadedFlow {
  std::shared_ptr<Flow> flow;
  std::vector<sn::FetchGap> gaps;  // always empty with Gaps::Refused
};

// Fetches everything about one flow and builds its model. A failed fetch
// gives its error; a failed build gives "building flow model: …"; with
// Gaps::Refused a part that could not be read fails the load with
// "could not read the whole flow: <part> fetch error: …" (the first such part),
// keeping its cause's kind.
util::Result<LoadedFlow> LoadFlowCtx(const util::Context& ctx, const sn::Client& client, const std::string& sysID,
                                     const LoadOptions& options);

}  // namespace model
