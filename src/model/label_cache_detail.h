#pragma once

// The label cache reader without its simdjson fast path, reachable for tests
// and fuzz targets, which hold the two to the same pills and errors.

#include <string_view>
#include <vector>

#include "model/label_cache.h"

namespace model::detail {

// Reads the label cache through a nlohmann-json document.
util::Result<std::vector<DataPill>> parseLabelCacheDocument(std::string_view text);

}  // namespace model::detail
