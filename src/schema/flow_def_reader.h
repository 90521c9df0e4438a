#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "schema/flow_def.h"
#include "util/error.h"

namespace schema {

// The largest flow definition file that is read.
constexpr int64_t kMaxDefinitionFileSize = 10485760;  // 10 MiB

// Reads one document ("parse YAML: ..." on failure). A key the document's
// records do not have is left out and, when `warnings` is given, reported
// there ("unknown key \"inptus\" in steps[0]; did you mean \"inputs\"?").
util::Result<FlowDef> Parse(std::string_view data, std::vector<std::string>* warnings = nullptr);
// Reads one document from a file, at most 10 MiB.
util::Result<FlowDef> ParseFile(const std::string& path, std::vector<std::string>* warnings = nullptr);

}  // namespace schema
