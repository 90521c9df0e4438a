#pragma once

#include <map>
#include <string>
#include <vector>

#include "apply/resolve_names.h"
#include "sn/client.h"
#include "sn/table_read.h"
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

// The records that hold inputs of `owners` (steps, blocks, a trigger: by
// sys_id) in records of their own (sys_variable_value, sys_element_mapping,
// sys_hub_input_scripts), by sys_id. Sends only GET requests.
util::Result<std::map<std::string, sn::RawRecord>> InputRecordsOfCtx(const util::Context& ctx, const sn::Client& client,
                                                                     const std::vector<std::string>& owners);

}  // namespace apply
