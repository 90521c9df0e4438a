#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "model/flow.h"
#include "schema/flow_def.h"

namespace convert {

// The trigger record as a document trigger, its type turned into the
// document's name for it.
schema::TriggerDef convertTrigger(const model::Trigger& trigger);

// A flow without a trigger record: the trigger that its data pills name
// ("Created_1.current"...), with the table of the record pill.
std::optional<schema::TriggerDef> inferTriggerFromPills(const std::vector<model::DataPill>& pills);

// A flow without a trigger record or trigger pills: the trigger that the pill
// references inside its step values and inputs name.
std::optional<schema::TriggerDef> inferTriggerFromStepValues(const std::vector<model::StepPtr>& steps);

}  // namespace convert
