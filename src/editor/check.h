#pragma once

#include <string>
#include <string_view>

namespace editor {

// Checks a flow definition as `--validate` does and answers, as one compact
// JSON object, what the page shows:
//   {"valid": bool, "name", "type", "steps": count,
//    "problems": [{"message", "suggestion" (when there is one), "line", "column"}],
//    "warnings": [text...], "outline": {...} (editor/outline.h; absent when
//    the text is not a readable document)}
// The messages and suggestions are the command's, in its order; a text that
// does not read gives the single problem "YAML syntax: ...", placed on the
// line the reader names.
std::string CheckDocument(std::string_view text);

}  // namespace editor
