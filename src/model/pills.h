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

struct TriggerInfo {
  std::string Table;
  std::string TableDisplay;
  std::vector<TriggerField> Fields;
};
TriggerInfo ExtractTriggerInfo(const std::vector<DataPill>& pills);

// The pills of step outputs grouped by step ui id. Keys and outputs refer to
// `pills`, which must outlive the groups and the steps given the outputs.
struct StepOutputGroups {
  std::unordered_map<std::string_view, std::vector<StepOutput>> Outputs;
  std::unordered_map<std::string_view, std::vector<RecordDotWalk>> DotWalks;
  std::set<std::string_view> ErrorHandlers;
};
StepOutputGroups GroupStepOutputs(const std::vector<DataPill>& pills);

using PillDisplayMap = std::unordered_map<std::string, std::string>;

PillDisplayMap BuildPillDisplayMap(const std::vector<DataPill>& pills);

// Replaces pill references in texts. Built once from a display map, then used
// for every value: the texts are scanned once, left to right, and a "{{name}}"
// whose name is in the map becomes its display text. Where several "{{" share
// one closing "}}" (as in "{{{a}}"), the leftmost that forms a known name wins.
// The cost is linear in the text (times the logarithm of the number of pills),
// even for long runs of braces.
class PillResolver {
 public:
  explicit PillResolver(const PillDisplayMap& displays);
  std::string Resolve(std::string_view text) const;

 private:
  // The leftmost "{{" in [from, close - 2] whose name up to `close` is known,
  // with its display text, found by walking the names backwards from `close`.
  std::pair<size_t, const std::string*> leftmostKnown(std::string_view text, size_t from,
                                                      size_t close) const;

  struct Entry {
    std::string reversedName;
    const std::string* display;
  };
  std::vector<Entry> entries_;  // sorted by reversed name
};

// One-off form of PillResolver::Resolve.
std::string ResolvePillReferences(std::string_view text, const PillDisplayMap& displays);

void enrichStepInputsFromPills(std::vector<StepPtr>& roots, const std::vector<DataPill>& pills);
void enrichInputDataFlow(std::vector<Variable>& inputs, const std::vector<DataPill>& pills);

}  // namespace model
