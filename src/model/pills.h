#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "model/flow.h"

namespace model {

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

// Replaces pill references in texts. Built once from the known names, then
// used for every value: the texts are scanned once, left to right, and a
// "{{name}}" whose name is known becomes its display text. Where several "{{"
// share one closing "}}" (as in "{{{a}}"), the leftmost that forms a known name
// wins. The cost is linear in the text, even for long runs of braces: before
// each "}}" the names are looked for by a hash that grows one byte at a time
// backwards, up to the longest known name.
class PillResolver {
 public:
  // `displays` must outlive the resolver.
  explicit PillResolver(const PillDisplayMap& displays);
  // The names and display texts of `pills` (as detail::buildPillDisplayMap gives
  // them), each display made when a text first names its pill. `pills` must
  // outlive the resolver, which is then for one thread at a time.
  explicit PillResolver(const std::vector<DataPill>& pills);
  std::string Resolve(std::string_view text) const;

 private:
  struct Entry {
    std::string_view name;
    uint64_t hash;
    const std::string* display;  // null until made, for a pill
    const DataPill* pill;
  };

  void addName(std::string_view name, const std::string* display, const DataPill* pill);
  void buildIndex();
  const Entry* find(uint64_t hash, std::string_view name) const;
  const std::string& displayOf(const Entry& e) const;
  // The leftmost "{{" in [from, close - 2] whose name up to `close` is known,
  // with its entry.
  std::pair<size_t, const Entry*> leftmostKnown(std::string_view text, size_t from, size_t close) const;

  mutable std::vector<Entry> entries_;
  std::vector<uint32_t> slots_;  // open addressing: entry index + 1, or 0
  size_t longest_ = 0;
  mutable std::vector<std::string> made_;  // displays made for pills; never grows past its reserve
};

// The display text of every labelled pill ("‹Step 1 - Look Up Record:
// Record›"), by the pill's name: what the values of the model and of an
// exported document show in place of "{{name}}".
PillDisplayMap PillDisplays(const std::vector<DataPill>& pills);

void enrichStepInputsFromPills(std::vector<StepPtr>& roots, const std::vector<DataPill>& pills);
void enrichInputDataFlow(std::vector<Variable>& inputs, const std::vector<DataPill>& pills);

}  // namespace model
