#pragma once

#include <optional>
#include <string>
#include <vector>

#include "schema/flow_def.h"
#include "schema/flow_def_reader.h"
#include "schema/validate.h"

namespace cli {

// The outcome of checking one definition file, as every form of the
// validate command's report shows it.
struct FileReport {
  std::string path;  // as given on the command line
  // Set when the file was not read as a document: whether the file itself
  // (missing, a folder, too large) or its text failed.
  std::optional<schema::ReadFailure> unread;
  std::string name, type;  // type: "flow" when the document has none
  int steps = 0;
  size_t stages = 0;
  // The problems in the order found; a file that cannot be read has the one
  // problem "YAML syntax: ..." (kind YamlSyntax, on the line its reader names).
  std::vector<schema::Problem> problems;
  std::vector<schema::ReadWarning> warnings;  // keys the document's records do not have

  bool valid() const { return problems.empty(); }
  bool readable() const { return !unread; }
};

// Reads and checks one file (schema::CheckFile). With `strict` the warnings
// count as problems.
// The document read is kept in `keep` when one is given.
FileReport CheckFile(const std::string& path, bool strict, schema::FlowDef* keep = nullptr);

}  // namespace cli
