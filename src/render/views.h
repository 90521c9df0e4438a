#pragma once

#include <optional>
#include <ostream>
#include <string_view>

#include "model/flow.h"
#include "render/options.h"

namespace render {

// The views the show command's --format names; Full is the text report, an
// empty line and the tree.
enum class View { Full, Text, Tree, Yaml };

// The view a --format word names ("full", "text", "tree", "yaml"), or nothing.
std::optional<View> ViewNamed(std::string_view name);

// Writes one view of `flow`; the YAML view has no colour.
void WriteView(std::ostream& out, const model::Flow& flow, View view, const Options& opts);

}  // namespace render
