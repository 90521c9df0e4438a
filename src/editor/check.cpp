#include "editor/check.h"

#include "editor/outline.h"
#include "schema/flow_def.h"
#include "schema/flow_def_reader.h"
#include "schema/validate.h"
#include "util/json_writer.h"

namespace editor {

namespace {

void writeProblem(util::JsonWriter& w, const std::string& message, const std::string& suggestion,
                  const schema::SourcePos& pos) {
  w.BeginObject();
  w.Key("message");
  w.String(message);
  if (!suggestion.empty()) {
    w.Key("suggestion");
    w.String(suggestion);
  }
  w.Key("line");
  w.Int(pos.line);
  w.Key("column");
  w.Int(pos.column);
  w.EndObject();
}

}  // namespace

std::string CheckDocument(std::string_view text) {
  std::string out;
  util::JsonWriter w(out);
  std::vector<schema::ReadWarning> warnings;
  auto def = schema::Parse(text, &warnings);
  w.BeginObject();
  if (!def) {
    w.Key("valid");
    w.Bool(false);
    w.Key("problems");
    w.BeginArray();
    const std::string& message = def.error().message();
    writeProblem(w, "YAML syntax: " + message, "", schema::SourcePos{schema::LineNamedIn(message), 0});
    w.EndArray();
    w.EndObject();
    return out;
  }
  const std::vector<schema::Problem> problems = schema::Problems(*def);
  w.Key("valid");
  w.Bool(problems.empty());
  w.Key("name");
  w.String(def->Name);
  w.Key("type");
  w.String(def->Type.empty() ? "flow" : def->Type);
  w.Key("steps");
  w.Int(schema::CountSteps(def->Steps));
  w.Key("problems");
  w.BeginArray();
  for (const auto& p : problems) writeProblem(w, p.message, p.suggestion, p.pos);
  w.EndArray();
  w.Key("warnings");
  w.BeginArray();
  for (const auto& warning : warnings) w.String(warning.message);
  w.EndArray();
  w.Key("outline");
  WriteOutline(w, *def);
  w.EndObject();
  return out;
}

}  // namespace editor
