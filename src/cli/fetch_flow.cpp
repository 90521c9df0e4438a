#include "cli/fetch_flow.h"

#include <sstream>

#include "cli/progress_bar.h"

namespace cli {

util::Result<sn::FlowData> FetchFlowWithProgress(Io& io, const util::Context& ctx, const sn::Client& client,
                                                 const std::string& sysID, bool includeActionIO,
                                                 const std::string& description, bool color) {
  ProgressBar bar(io.err, sn::kFetchStages, description, color);
  auto progress = [&](int stage, int total, const std::string& message) {
    bar.Describe(StageDescription(stage, total, message, color));
    bar.Set(stage - 1);
  };
  // Warnings wait until the bar is erased, so they do not break its line.
  std::ostringstream warnings;
  auto data = sn::FetchAllCtx(ctx, client, sysID, includeActionIO, progress, warnings);
  bar.Finish();
  io.err << warnings.str() << "\n";
  return data;
}

}  // namespace cli
