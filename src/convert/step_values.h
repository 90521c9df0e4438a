#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "convert/export_notes.h"
#include "model/flow.h"
#include "schema/flow_def.h"

namespace convert {

// The condition text of an If or Else If: its named condition, else its plain
// condition, else "true".
std::string conditionFromValues(const std::vector<model::StepValue>& values);

// A step's configured values as document inputs, keyed by the action's input
// alias where there is one; none when no value carries anything. Values that
// replace an earlier one under the same key are noted in `notes` (when given)
// under `stepName`.
std::optional<schema::StepInputs> convertStepValues(const std::vector<model::StepValue>& values,
                                                    const std::string& actionName, ExportNotes* notes = nullptr,
                                                    const std::string& stepName = "");

}  // namespace convert
