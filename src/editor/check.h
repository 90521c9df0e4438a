#pragma once

#include <string>
#include <string_view>

#include "schema/check.h"

namespace editor {

// A definition's check (schema::Check) as the page shows it, one compact
// JSON object:
//   {"valid": bool, "name", "type", "steps": count,
//    "problems": [{"message", "suggestion" (when there is one), "code",
//                  "line", "column"}],
//    "warnings": [text...], "outline": {...} (editor/outline.h)}
// A text that does not read has only "valid" and its one "YAML syntax: ..."
// problem, placed on the line the reader names.
std::string CheckJSON(const schema::CheckResult& check);

// Checks a flow definition's text as `--validate` does: CheckJSON of
// schema::Check.
std::string CheckDocument(std::string_view text);

}  // namespace editor
