#pragma once

#include <ostream>
#include <string>

#include "model/flow.h"
#include "render/options.h"

namespace render {

// The box-drawn outline of a flow's steps.
void Tree(std::ostream& w, const model::Flow& flow, const Options& opts);

}  // namespace render
