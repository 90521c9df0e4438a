#pragma once

#include <memory>
#include <string>

#include "cli/io.h"
#include "model/flow.h"
#include "sn/client.h"
#include "sn/fetch_pipeline.h"
#include "util/context.h"

namespace cli {

// Fetches everything about one flow behind the progress bar, then builds the
// flow's model. The bar starts with `description`, shows each stage, and is
// finished and erased before the fetch's warnings and one empty line go to
// standard error; it is drawn only when standard error is a terminal. A
// failure of the fetch or the model is reported on standard error ("Error: …"
// or "Error building flow model: …") and gives nothing.
std::shared_ptr<model::Flow> FetchAndBuildFlow(Io& io, const util::Context& ctx, const sn::Client& client,
                                               const std::string& sysID, sn::ActionIO actionIO,
                                               const std::string& description, bool color);

// Writes the fetch's warnings to standard error, one "Warning: " line each,
// with the instance text inside them escaped.
void WriteFetchWarnings(Io& io, const std::string& warnings);

}  // namespace cli
