#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "schema/flow_def.h"
#include "schema/flow_def_reader.h"
#include "schema/validate.h"

namespace schema {

// Whether the keys a document's records do not have stay warnings or count
// as problems (--strict).
enum class UnknownKeys { Warn, AreProblems };

// The outcome of checking one definition: what --validate reports, the
// editor marks and the team server's /plan refuses on.
struct CheckResult {
  // The document read; absent when it could not be read, and then
  // `unread` says whether the file or its text failed.
  std::optional<FlowDef> def;
  ReadFailure unread = ReadFailure::Text;
  // Every problem in the order found, each at its key's line and column. A
  // text that does not read has the one problem "YAML syntax: ..." (kind
  // YamlSyntax), on the line the reader names.
  std::vector<Problem> problems;
  // Keys the document's records do not have (empty with AreProblems).
  std::vector<ReadWarning> warnings;

  bool valid() const { return problems.empty(); }
};

// Reads and checks a definition's text (at most 10 MiB, as a file).
CheckResult Check(std::string_view text, UnknownKeys unknownKeys = UnknownKeys::Warn);
// Reads and checks a definition file (at most 10 MiB; a file that cannot be
// read is the one "YAML syntax" problem naming why).
CheckResult CheckFile(const std::string& path, UnknownKeys unknownKeys = UnknownKeys::Warn);

}  // namespace schema
