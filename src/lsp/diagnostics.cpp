/*
 * Converts the schema check's result into diagnostics with ranges in the client's encoding.
 * Diagnose runs the check over the whole text, then passes problems and warnings through the same
 * conversion, which places them by their source position.
 */
#include "lsp/diagnostics.h"

#include "schema/check.h"
#include "schema/suggest.h"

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
  // Trimming can leave the line's end before the start, say width 4 against character 6; the range
  // then collapses to the start instead of running backwards.
  if (end.character < start.character) end = start;
  return Range{start, end};
}

Diagnostic diagnosticOf(const TextDocument& doc, const schema::Problem& p, Severity severity, PositionEncoding enc) {
  return Diagnostic{rangeAt(doc, p.pos, enc), severity, p.kind, p.message, p.suggestion};
}

}  // namespace

std::vector<Diagnostic> Diagnose(const TextDocument& doc, bool strict, PositionEncoding enc) {
  const schema::CheckResult check =
      schema::Check(doc.Text(), strict ? schema::UnknownKeys::AreProblems : schema::UnknownKeys::Warn);
  std::vector<Diagnostic> out;
  out.reserve(check.problems.size() + check.warnings.size());
  for (const auto& p : check.problems) out.push_back(diagnosticOf(doc, p, Severity::Error, enc));
  for (const auto& w : check.warnings) {
    // Warnings carry no suggestion or kind, so both are filled in here, the suggestion being
    // derived from the message.
    const schema::Problem p{w.message, schema::SuggestFix(w.message), w.pos, schema::ProblemKind::UnknownKey};
    out.push_back(diagnosticOf(doc, p, Severity::Warning, enc));
  }
  return out;
}

}  // namespace lsp
