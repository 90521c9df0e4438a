#pragma once

#include <vector>

#include "apply/resolve_names.h"
#include "sn/client.h"
#include "util/context.h"
#include "util/error.h"

namespace apply {

// Reads what writing steps in the first generation needs into `names`: the
// input records of the flow-logic definitions found (the variables static
// values are stored under, `logicInputs`), and the records that hold the
// inputs of the flow's steps `steps` (sys_ids; none for a new flow) already
// (`stepInputRecords`). Sends only GET requests.
util::Status ReadFirstGenerationInputsCtx(const util::Context& ctx, const sn::Client& client, ResolvedNames& names,
                                          const std::vector<std::string>& steps);

}  // namespace apply
