#pragma once

#include <memory>
#include <optional>
#include <string>

#include "cli/io.h"
#include "model/flow.h"
#include "model/load_flow.h"
#include "sn/client.h"
#include "util/context.h"
#include "util/error.h"

namespace cli {

// The progress bar a command shows while one flow loads.
struct FetchBar {
  std::string description;  // shown until the first stage replaces it
  bool color = false;
};

// Loads one flow (model::LoadFlowCtx) behind the progress bar, which is drawn
// only when `bar` is given and standard error is a terminal, and erased when
// the load ends, an empty line after it. The load's gaps then go to standard
// error as "Warning: " lines. A failure is returned for the command to report in its own format.
util::Result<std::shared_ptr<model::Flow>> FetchFlow(Io& io, const util::Context& ctx, const sn::Client& client,
                                                     const std::string& sysID, model::LoadOptions options,
                                                     const std::optional<FetchBar>& bar);

// Writes one warning line per gap, "Warning: <part> fetch error: <error>",
// with the instance text inside it escaped.
void WriteFetchWarnings(Io& io, const std::vector<sn::FetchGap>& gaps);

}  // namespace cli
