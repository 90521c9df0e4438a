#include "cli/validate_report.h"

#include "schema/flow_def_reader.h"
#include "schema/suggest.h"

namespace cli {

FileReport CheckFile(const std::string& path, bool strict, schema::FlowDef* keep) {
  FileReport r;
  r.path = path;
  auto def = schema::ParseFile(path, &r.warnings);
  if (!def) {
    const std::string& why = def.error().message();
    r.readable = false;
    r.problems.push_back(schema::Problem{"YAML syntax: " + why, "", schema::SourcePos{schema::LineNamedIn(why), 0},
                                         schema::ProblemKind::YamlSyntax});
    r.warnings.clear();
    return r;
  }
  r.problems = schema::Problems(*def);
  if (strict) {
    for (auto& w : r.warnings) {
      std::string suggestion = schema::SuggestFix(w.message);
      r.problems.push_back(
          schema::Problem{std::move(w.message), std::move(suggestion), w.pos, schema::ProblemKind::UnknownKey});
    }
    r.warnings.clear();
  }
  r.name = def->Name;
  r.type = def->Type.empty() ? "flow" : def->Type;
  r.steps = schema::CountSteps(def->Steps);
  r.stages = def->Stages.size();
  if (keep != nullptr) *keep = std::move(*def);
  return r;
}

}  // namespace cli
