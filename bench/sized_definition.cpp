#include "sized_definition.h"

#include <algorithm>

#include "definition.h"
#include "schema/flow_def.h"
#include "schema/flow_def_reader.h"

namespace bench {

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
    bytes = static_cast<size_t>(static_cast<double>(bytes) * steps / std::max(got, 1));
  }
  return text;
}

}  // namespace bench
