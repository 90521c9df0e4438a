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

// The field that names the flow a record of `table` belongs to ("flow",
// "model_id"); empty for a table whose records name none. A published
// flow's snapshot has copies of them that name the snapshot instead.
std::string OwnerField(const std::string& table);

// The table of a step's record.
const char* StepTableName(StepTable t);
// The same for a step type as an export's identities name it ("action",
// "subflow", "flowLogic"); an unknown one is flow logic.
const char* StepTableNamed(const std::string& type);

}  // namespace apply
