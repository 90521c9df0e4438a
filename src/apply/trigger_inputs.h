#pragma once

#include <map>
#include <string>

#include "sn/client.h"
#include "util/context.h"
#include "util/error.h"

namespace apply {

// An input of a trigger definition, which a trigger instance sets with a
// sys_variable_value record of its own (document "sys_hub_trigger_instance",
// document_key the trigger, variable the input's record, value, order).
struct TriggerInput {
  std::string variable;  // the sys_id of the definition's input record
  std::string order;     // the order the value record carries
  std::string record;    // the trigger's value record for it, when it has one
};

// The inputs of a record trigger's definition by name ("table",
// "condition"). Known for the definitions real exports show; for another,
// learnt from a trigger instance of that definition on the instance (the
// flow's own, `triggerSysID`, when it has one). With `triggerSysID`, each
// input also names the value record that trigger already has. Fails, naming
// the trigger type, when the inputs can be found neither way.
util::Result<std::map<std::string, TriggerInput>> TriggerInputsCtx(const util::Context& ctx, const sn::Client& client,
                                                                   const std::string& triggerType,
                                                                   const std::string& definition,
                                                                   const std::string& triggerSysID);

}  // namespace apply
