#pragma once

#include <ostream>

#include "model/flow.h"
#include "render/options.h"

namespace render {

// The text report: header, trigger, variable sections and steps.
void Text(std::ostream& w, const model::Flow& flow, const Options& opts);

}  // namespace render
