/*
 * Fetches a flow's data and builds the model from it, stopping at the first step that fails.
 */
#include "model/load_flow.h"

#include "model/assembly.h"

namespace model {

util::Result<LoadedFlow> LoadFlowCtx(const util::Context& ctx, const sn::Client& client, const std::string& sysID,
                                     const LoadOptions& options) {
  std::vector<sn::FetchGap> gaps;
  auto data = sn::FetchAllCtx(ctx, client, sysID, options.actionIO, options.progress, gaps, options.copy);
  if (!data) return data.error();
  // Tested before the build, so a refused flow is never built; only the first gap reaches the
  // error.
  if (options.gaps == Gaps::Refused && !gaps.empty()) {
    const sn::FetchGap& first = gaps.front();
    return first.error.Wrap("could not read the whole flow: " + first.part + " fetch error");
  }
  auto built = BuildFlow(*data);
  if (!built) return built.error().Wrap("building flow model");
  return LoadedFlow{std::move(*built), std::move(gaps)};
}

}  // namespace model
