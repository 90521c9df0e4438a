#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "schema/definition_limit.h"
#include "schema/flow_def.h"
#include "util/error.h"

namespace schema {

// A key the document's records do not have, left out when reading: the
// message ("unknown key \"inptus\" in steps[0]; did you mean \"inputs\"?")
// and where the key stands.
struct ReadWarning {
  std::string message;
  SourcePos pos;
  bool operator==(const ReadWarning&) const = default;  // by message: SourcePos always compares equal
};

// Reads one document ("parse YAML: ..." on failure). A key the document's
// records do not have is left out and, when `warnings` is given, reported there.
util::Result<FlowDef> Parse(std::string_view data, std::vector<ReadWarning>* warnings = nullptr);
// What a failed read of a file could not do: read the file at all (missing,
// a folder, larger than 10 MiB, unreadable), or read its text as a document.
enum class ReadFailure { File, Text };

// Reads one document from a file, at most 10 MiB. On failure `failure`, when
// given, says which of the two failed.
util::Result<FlowDef> ParseFile(const std::string& path, std::vector<ReadWarning>* warnings = nullptr,
                                ReadFailure* failure = nullptr);

// The line a reading error's message names ("parse YAML: yaml: line 7: ..."),
// or 0 when it names none.
int LineNamedIn(const std::string& message);

}  // namespace schema
