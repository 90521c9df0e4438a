#include "apply/record_tables.h"

#include <string>

namespace apply {

const char* StepTableName(StepTable t) {
  switch (t) {
    case StepTable::Action: return "sys_hub_action_instance_v2";
    case StepTable::Subflow: return "sys_hub_sub_flow_instance_v2";
    case StepTable::FlowLogic: return "sys_hub_flow_logic_instance_v2";
  }
  return "sys_hub_flow_logic_instance_v2";
}

std::string OwnerField(const std::string& table) {
  if (table == kInputTable || table == kOutputTable || table == kVariableTable) return "model_id";
  if (table == kTriggerTable || table == kStageTable || table.starts_with("sys_hub_action_instance") ||
      table.starts_with("sys_hub_sub_flow_instance") || table.starts_with("sys_hub_flow_logic")) {
    return "flow";
  }
  return "";
}

const char* StepTableNamed(const std::string& type) {
  if (type == "action") return StepTableName(StepTable::Action);
  if (type == "subflow") return StepTableName(StepTable::Subflow);
  return StepTableName(StepTable::FlowLogic);
}

}  // namespace apply
