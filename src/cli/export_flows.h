#pragma once

#include <optional>
#include <string>
#include <vector>

#include "cli/export_plan.h"
#include "cli/io.h"
#include "convert/flow_to_def.h"
#include "sn/client.h"
#include "util/context.h"
#include "util/error.h"

namespace cli {

// What became of one flow to export.
struct FlowOutcome {
  bool written = false;
  std::optional<util::Error> error;
  std::string sha256;
  std::vector<std::string> warnings;  // already escaped, without the "Warning: " lead
};

// Fetches the jobs' flows, several at once (two per connection of the
// client's bound, so that a flow between its stages leaves no connection
// idle), and writes each one's document to its file in `dir` through a
// temporary file. A failed flow does not stop the others; an interrupt stops
// every worker before its next flow. On a terminal one bar counts the flows
// ("Exporting 37/512 flows"). Returns one outcome per job, in their order.
std::vector<FlowOutcome> ExportFlows(Io& io, const util::Context& ctx, const sn::Client& client, const std::string& dir,
                                     const std::vector<ExportJob>& jobs, convert::ExportForm form, int connections,
                                     bool color);

}  // namespace cli
