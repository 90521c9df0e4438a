#pragma once

#include <string>
#include <vector>

#include "lsp/text_document.h"
#include "schema/problem_kind.h"

namespace lsp {

enum class Severity { Error = 1, Warning = 2 };

// One problem of a document as the client shows it: the check's message,
// its suggested fix (may be empty) and stable code, placed from the line and
// column where the record it is about starts to the end of that line.
struct Diagnostic {
  Range range;
  Severity severity = Severity::Error;
  schema::ProblemKind kind = schema::ProblemKind::YamlSyntax;
  std::string message;
  std::string suggestion;
};

// The problems `--validate` reports for the document's text (schema::Check), in its order:
// its errors, then its warnings (keys the records do not have), which with
// `strict` are errors as they are there. A text over the definition size
// limit is not read and gets the one error the command gives such a file.
std::vector<Diagnostic> Diagnose(const TextDocument& doc, bool strict, PositionEncoding enc);

}  // namespace lsp
