/*
 * Maps step kinds and generations to table names, and a table name back to the field that links
 * its records to their flow.
 */
#include "apply/record_tables.h"

#include <string>

namespace apply {

const char* StepTableName(StepTable t, Generation gen) {
  const bool first = gen == Generation::First;
  switch (t) {
    case StepTable::Action: return first ? "sys_hub_action_instance" : "sys_hub_action_instance_v2";
    case StepTable::Subflow: return first ? "sys_hub_sub_flow_instance" : "sys_hub_sub_flow_instance_v2";
    case StepTable::FlowLogic: break;
  }
  return first ? "sys_hub_flow_logic" : "sys_hub_flow_logic_instance_v2";
}

// Step tables are recognised by trying StepTableName for both generations, so the names are
// spelled in one place. The flow table itself and the tables of separately kept input values fall
// through to the empty result.
std::string OwnerField(const std::string& table) {
  if (table == kInputTable || table == kOutputTable || table == kVariableTable) return "model_id";
  if (table == kTriggerTable || table == kStageTable) return "flow";
  for (const Generation gen : {Generation::First, Generation::Second}) {
    for (const StepTable t : {StepTable::Action, StepTable::Subflow, StepTable::FlowLogic}) {
      if (table == StepTableName(t, gen)) return "flow";
    }
  }
  return "";
}

const char* StepTableNamed(const std::string& type, Generation gen) {
  if (type == "action") return StepTableName(StepTable::Action, gen);
  if (type == "subflow") return StepTableName(StepTable::Subflow, gen);
  return StepTableName(StepTable::FlowLogic, gen);
}

}  // namespace apply
