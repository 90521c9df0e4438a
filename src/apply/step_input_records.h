#pragma once

#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "sn/client.h"
#include "util/context.h"
#include "util/error.h"

namespace apply {

// The records that hold the inputs of first-generation steps (by their
// sys_ids), keyed as ResolvedNames::stepInputRecords keys them: (step sys_id,
// table, key), the key being the input's record for sys_variable_value and
// the input's name for sys_element_mapping and sys_hub_input_scripts. Sends
// only GET requests.
util::Result<std::map<std::tuple<std::string, std::string, std::string>, std::string>> StepInputRecordsCtx(
    const util::Context& ctx, const sn::Client& client, const std::vector<std::string>& steps);

}  // namespace apply
