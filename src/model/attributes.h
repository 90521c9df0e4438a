#pragma once

#include <string_view>

#include "model/flow.h"

namespace model {

// Comma-separated "key=value" pairs; no map (empty) for empty text.
StringMap parseAttributes(std::string_view text);

}  // namespace model
