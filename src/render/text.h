#pragma once

#include <ostream>

#include "model/flow.h"

namespace render {

// The text report: header, trigger, variable sections and steps.
void Text(std::ostream& w, const model::Flow& flow, bool showInputs, bool showValues, bool color);

}  // namespace render
