#pragma once

// The steps of reading step values, reachable for tests.

#include <string>
#include <string_view>

#include "model/values.h"
#include "util/json_tape.h"

namespace model::detail {

// The stored text inflated, at most kMaxDecompressedValues bytes of it.
util::Result<util::PaddedText> decompressBase64Gzip(std::string_view stored);
// Reads decompressed values through a nlohmann-json document: the reader of
// every text the simdjson fast path does not take, and the one tests and fuzz
// targets hold that path to.
util::Result<std::vector<StepValue>> decodeValuesDocument(std::string_view text);
// The script text of a value entry from its raw "script" JSON.
std::string extractScript(std::string_view rawScript, const std::string& name);
StepValue pfInputToStepValue(const std::string& category, const sn::PFInput& in);

}  // namespace model::detail
