#pragma once

#include <string_view>
#include <vector>

#include "model/flow.h"
#include "util/error.h"

namespace model {

// Reads the label cache (a JSON array of pill objects) into pills, in order.
// Empty text gives no pills; a member of the wrong JSON type fails the whole text.
util::Result<std::vector<DataPill>> ParseLabelCache(std::string_view text);

}  // namespace model
