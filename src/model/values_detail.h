#pragma once

// The steps of reading step values, reachable for tests.

#include <string>
#include <string_view>

#include "model/values.h"

namespace model::detail {

util::Result<std::string> decompressBase64Gzip(std::string_view stored);
// The script text of a value entry from its raw "script" JSON.
std::string extractScript(std::string_view rawScript, const std::string& name);
StepValue pfInputToStepValue(const std::string& category, const sn::PFInput& in);

}  // namespace model::detail
