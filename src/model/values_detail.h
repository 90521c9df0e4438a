#pragma once

// The steps of reading step values, reachable for tests.

#include <string>
#include <string_view>

#include "model/values.h"

namespace model::detail {

util::Result<std::string> decompressBase64Gzip(std::string_view stored);
// Reads decompressed values through a nlohmann-json document: the reader of
// every text the simdjson fast path does not take, and the one tests and fuzz
// targets hold that path to.
util::Result<std::vector<StepValue>> decodeValuesDocument(const std::string& text);
// The script text of a value entry from its raw "script" JSON.
std::string extractScript(std::string_view rawScript, const std::string& name);
StepValue pfInputToStepValue(const std::string& category, const sn::PFInput& in);

}  // namespace model::detail
