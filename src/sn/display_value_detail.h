#pragma once

// One field read from nlohmann-json's document, reachable for tests.

#include <nlohmann/json_fwd.hpp>

#include "sn/display_value.h"
#include "util/error.h"

namespace sn::detail {

// Reads one field: {"value","display_value"}, a bare string, or null.
util::Status decodeDisplayValue(const nlohmann::json& j, DisplayValue& out);

}  // namespace sn::detail
