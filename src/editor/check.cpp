/*
 * Turns the result of a schema check into the JSON object that the page reads. CheckDocument runs
 * the check and CheckJSON writes its result, one object per problem through writeProblem. Validity
 * and problems are written in either case, the rest only when the check produced a definition.
 */
#include "editor/check.h"

#include "editor/outline.h"
#include "schema/flow_def.h"
#include "schema/problem_kind.h"
#include "util/json_writer.h"

namespace editor {

namespace {

void writeProblem(util::JsonWriter& w, const schema::Problem& p) {
  w.BeginObject();
  w.Key("message");
  w.String(p.message);
  // The key is left out when empty, so a reader must test for it.
  if (!p.suggestion.empty()) {
    w.Key("suggestion");
    w.String(p.suggestion);
  }
  w.Key("code");
  w.String(schema::InfoOf(p.kind).code);
  w.Key("line");
  w.Int(p.pos.line);
  w.Key("column");
  w.Int(p.pos.column);
  w.EndObject();
}

}  // namespace

std::string CheckJSON(const schema::CheckResult& check) {
  std::string out;
  util::JsonWriter w(out);
  w.BeginObject();
  w.Key("valid");
  w.Bool(check.valid());
  if (check.def) {
    const schema::FlowDef& def = *check.def;
    w.Key("name");
    w.String(def.Name);
    w.Key("type");
    // A definition without a type is reported as a "flow".
    w.String(def.Type.empty() ? "flow" : def.Type);
    w.Key("steps");
    w.Int(schema::CountSteps(def.Steps));
  }
  w.Key("problems");
  w.BeginArray();
  for (const auto& p : check.problems) writeProblem(w, p);
  w.EndArray();
  // Tested a second time so that the problems, which need no definition, keep their place between
  // the two groups of keys.
  if (check.def) {
    w.Key("warnings");
    w.BeginArray();
    for (const auto& warning : check.warnings) w.String(warning.message);
    w.EndArray();
    w.Key("outline");
    WriteOutline(w, *check.def);
  }
  w.EndObject();
  return out;
}

std::string CheckDocument(std::string_view text) { return CheckJSON(schema::Check(text)); }

}  // namespace editor
