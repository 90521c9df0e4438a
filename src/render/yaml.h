#pragma once

#include <ostream>

#include "model/flow.h"

namespace render {

// The whole flow model as one YAML document, by a small line-by-line emitter.
// The switches are accepted but change nothing; no colour is written.
void YAML(std::ostream& w, const model::Flow& flow, bool showInputs, bool showValues, bool color);

}  // namespace render
