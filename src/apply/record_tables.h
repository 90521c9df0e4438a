#pragma once

#include "apply/layout.h"

namespace apply {

// The tables the write path keeps a flow's records in.
inline constexpr const char* kFlowTable = "sys_hub_flow";
inline constexpr const char* kTriggerTable = "sys_hub_trigger_instance";
inline constexpr const char* kInputTable = "sys_hub_flow_input";
inline constexpr const char* kOutputTable = "sys_hub_flow_output";
inline constexpr const char* kVariableTable = "sys_hub_flow_variable";
inline constexpr const char* kStageTable = "sys_hub_flow_stage";
// Where a record of the first generation's steps keeps one input: a static
// value, a value with data pills, a script.
inline constexpr const char* kValueTable = "sys_variable_value";
inline constexpr const char* kMappingTable = "sys_element_mapping";
inline constexpr const char* kScriptTable = "sys_hub_input_scripts";

// The field that names the flow a record of `table` belongs to ("flow",
// "model_id"); empty for a table whose records name none. A published
// flow's snapshot has copies of them that name the snapshot instead.
std::string OwnerField(const std::string& table);

// Which tables an instance keeps flow steps in: the first generation
// (sys_hub_action_instance, sys_hub_flow_logic, sys_hub_sub_flow_instance,
// their inputs in records of their own) or the second (the `_v2` tables,
// inputs in the record's stored values).
enum class Generation { First, Second };

// The table of a step's record in a generation.
const char* StepTableName(StepTable t, Generation gen = Generation::Second);
// The same for a step type as an export's identities name it ("action",
// "subflow", "flowLogic"); an unknown one is flow logic.
const char* StepTableNamed(const std::string& type, Generation gen = Generation::Second);

}  // namespace apply
