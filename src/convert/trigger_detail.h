#pragma once

// The steps of converting the trigger, reachable for tests.

#include <string>

#include "convert/trigger.h"

namespace convert::detail {

// The texts of all ServiceNow data pills ("{{name}}") in `text`, in order.
std::vector<std::string> extractPillRefs(std::string_view text);

}  // namespace convert::detail
