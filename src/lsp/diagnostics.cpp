#include "lsp/diagnostics.h"

#include "schema/definition_limit.h"
#include "schema/flow_def_reader.h"
#include "schema/suggest.h"
#include "schema/validate.h"

namespace lsp {

namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// From the record's start to the end of its line's text, so the mark covers
// the key and value it is about.
Range rangeAt(const TextDocument& doc, const schema::SourcePos& pos, PositionEncoding enc) {
  const Position start = doc.PositionOfColumn(pos.line, pos.column, enc);
  std::string_view line = doc.Line(static_cast<size_t>(start.line));
  while (!line.empty() && isBlank(line.back())) line.remove_suffix(1);
  Position end{start.line, Width(line, enc)};
  if (end.character < start.character) end = start;
  return Range{start, end};
}

Diagnostic diagnosticOf(const TextDocument& doc, const schema::Problem& p, Severity severity, PositionEncoding enc) {
  return Diagnostic{rangeAt(doc, p.pos, enc), severity, p.kind, p.message, p.suggestion};
}

}  // namespace

std::vector<Diagnostic> Diagnose(const TextDocument& doc, bool strict, PositionEncoding enc) {
  std::vector<Diagnostic> out;
  const std::string& text = doc.Text();
  if (text.size() > static_cast<size_t>(schema::kMaxDefinitionFileSize)) {
    const schema::Problem p{"YAML syntax: file too large: " + std::to_string(text.size()) + " bytes (max 10MB)", "",
                            schema::SourcePos{}, schema::ProblemKind::YamlSyntax};
    out.push_back(diagnosticOf(doc, p, Severity::Error, enc));
    return out;
  }
  std::vector<schema::ReadWarning> warnings;
  auto def = schema::Parse(text, &warnings);
  if (!def) {
    const std::string& why = def.error().message();
    const schema::Problem p{"YAML syntax: " + why, "", schema::SourcePos{schema::LineNamedIn(why), 0},
                            schema::ProblemKind::YamlSyntax};
    out.push_back(diagnosticOf(doc, p, Severity::Error, enc));
    return out;
  }
  for (const auto& p : schema::Problems(*def)) out.push_back(diagnosticOf(doc, p, Severity::Error, enc));
  const Severity unknownKey = strict ? Severity::Error : Severity::Warning;
  for (const auto& w : warnings) {
    const schema::Problem p{w.message, schema::SuggestFix(w.message), w.pos, schema::ProblemKind::UnknownKey};
    out.push_back(diagnosticOf(doc, p, unknownKey, enc));
  }
  return out;
}

}  // namespace lsp
