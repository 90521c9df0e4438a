#pragma once

#include <string>

#include "sn/client.h"
#include "util/context.h"
#include "util/error.h"

namespace apply {

// Which tables an instance keeps flow steps in: the first generation
// (sys_hub_action_instance, sys_hub_flow_logic, sys_hub_sub_flow_instance,
// their inputs in sys_variable_value, sys_element_mapping and
// sys_hub_input_scripts) or the second (the `_v2` tables, inputs in the
// record's stored values).
enum class Generation { First, Second };

// Asks the instance once: the second generation when its `_v2` action table
// answers and holds records, or neither table holds any; the first when
// only the first-generation table does, or the `_v2` table is missing.
util::Result<Generation> DetectGenerationCtx(const util::Context& ctx, const sn::Client& client);

// Refuses a write in `gen` that the write path cannot make soundly there,
// naming the part and why; nothing for the second generation.
util::Status CheckWritable(Generation gen);

}  // namespace apply
