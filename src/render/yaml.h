#pragma once

#include <ostream>

#include "model/flow.h"

namespace render {

// The whole flow model as one YAML document, by a small line-by-line emitter.
// It shows every input and value and writes no colour, so no rendering
// switch applies to it.
void YAML(std::ostream& w, const model::Flow& flow);

}  // namespace render
