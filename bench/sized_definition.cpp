#include "sized_definition.h"

#include <algorithm>

#include "definition.h"
#include "schema/flow_def.h"
#include "schema/flow_def_reader.h"

namespace bench {

apply::ResolvedNames MadeUpNames(const apply::Layout& layout) {
  apply::ResolvedNames names;
  for (const auto& p : layout.steps) {
    const apply::NamedRecord r{std::string(32, 'a'), "Named"};
    // Steps sharing a type share one entry, as try_emplace ignores a key already present; flow
    // logic is keyed by its definition instead.
    if (p.table == apply::StepTable::Action) names.actions.try_emplace(apply::TypeValue(*p.step), r);
    if (p.table == apply::StepTable::Subflow) names.subflows.try_emplace(apply::TypeValue(*p.step), r);
    if (p.table == apply::StepTable::FlowLogic) names.logic.try_emplace(p.definition, r);
  }
  return names;
}

std::string DefinitionWithSteps(int steps) {
  // The generator's documents hold about one step per 150 bytes; a few
  // tries correct the guess.
  size_t bytes = static_cast<size_t>(steps) * 150;
  std::string text;
  for (int i = 0; i < 8; ++i) {
    text = datagen::GenerateDefinition(bytes);
    auto def = schema::Parse(text);
    const int got = def ? schema::CountSteps(def->Steps) : 0;
    if (got >= steps * 95 / 100 && got <= steps * 105 / 100) break;
    // Scales the size by wanted over counted steps: 80 found for 100 turns 15000 bytes into 18750.
    // The floor of 1 avoids dividing by zero when parsing fails.
    bytes = static_cast<size_t>(static_cast<double>(bytes) * steps / std::max(got, 1));
  }
  return text;
}

}  // namespace bench
