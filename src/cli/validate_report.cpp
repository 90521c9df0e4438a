/*
 * Runs the schema check on one file and flattens the result into a FileReport, whose name and
 * counts keep their defaults when no document came back.
 */
#include "cli/validate_report.h"

#include "schema/check.h"

namespace cli {

FileReport CheckFile(const std::string& path, bool strict, schema::FlowDef* keep) {
  schema::CheckResult c =
      schema::CheckFile(path, strict ? schema::UnknownKeys::AreProblems : schema::UnknownKeys::Warn);
  FileReport r;
  r.path = path;
  if (!c.def) r.unread = c.unread;
  r.problems = std::move(c.problems);
  r.warnings = std::move(c.warnings);
  if (!c.def) return r;
  r.name = c.def->Name;
  r.type = c.def->Type.empty() ? "flow" : c.def->Type;
  r.steps = schema::CountSteps(c.def->Steps);
  r.stages = c.def->Stages.size();
  // The move comes last because the name, type and counts above are read from the same definition.
  if (keep != nullptr) *keep = std::move(*c.def);
  return r;
}

}  // namespace cli
