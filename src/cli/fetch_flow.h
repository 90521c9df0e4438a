#pragma once

#include <string>

#include "cli/io.h"
#include "sn/client.h"
#include "sn/fetch_pipeline.h"
#include "util/context.h"

namespace cli {

// Fetches everything about one flow behind the progress bar: the bar starts
// with `description`, shows each stage, and is finished and erased before the
// fetch's warnings and one empty line go to standard error.
util::Result<sn::FlowData> FetchFlowWithProgress(Io& io, const util::Context& ctx, const sn::Client& client,
                                                 const std::string& sysID, bool includeActionIO,
                                                 const std::string& description, bool color);

}  // namespace cli
