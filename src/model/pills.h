#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "model/flow.h"

namespace model {

// A pill label with every "➛" replaced by " → ".
std::string ArrowedLabel(std::string_view label);

// The matched trigger prefix and the path after it, or nothing.
std::optional<std::pair<std::string, std::string>> matchTriggerPrefix(std::string_view name);

struct TriggerInfo {
  std::string Table;
  std::string TableDisplay;
  std::vector<TriggerField> Fields;
};
TriggerInfo ExtractTriggerInfo(const std::vector<DataPill>& pills);

struct StepOutputGroups {
  std::unordered_map<std::string, std::vector<StepOutput>> Outputs;
  std::unordered_map<std::string, std::vector<RecordDotWalk>> DotWalks;
  std::set<std::string> ErrorHandlers;
};
StepOutputGroups GroupStepOutputs(const std::vector<DataPill>& pills);

using PillDisplayMap = std::unordered_map<std::string, std::string>;

std::string formatPillDisplay(std::string_view name, std::string_view arrowedLabel);
PillDisplayMap BuildPillDisplayMap(const std::vector<DataPill>& pills);
// Replaces every "{{name}}" whose name is in the map by its display text, in one
// pass over the text.
std::string ResolvePillReferences(std::string_view text, const PillDisplayMap& displays);

void enrichStepInputsFromPills(std::vector<StepPtr>& roots, const std::vector<DataPill>& pills);
void enrichInputDataFlow(std::vector<Variable>& inputs, const std::vector<DataPill>& pills);

}  // namespace model
