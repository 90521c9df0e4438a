#pragma once

// The steps of converting step values, reachable for tests.

#include <string>

#include "convert/step_values.h"

namespace convert::detail {

// Field -> value of an encoded query that is a plain conjunction of equality
// terms; none for anything else (OR, NQ, ORDERBY, other operators).
std::optional<std::map<std::string, std::string>> parseEncodedQueryToFieldMap(std::string_view text);

}  // namespace convert::detail
