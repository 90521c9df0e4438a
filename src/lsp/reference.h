#pragma once

#include <string>
#include <string_view>

namespace lsp {

// The language reference (docs/FLOW_SPEC.md), compiled in.
std::string_view ReferenceText();

// The section numbered `number` ("5.3"): its heading line and text, up to
// the next heading; empty when there is none.
std::string_view ReferenceSection(std::string_view number);
// The heading of that section without its "#" marks: "5.3 Actions".
std::string_view ReferenceHeading(std::string_view number);

// The row of the first table in `section` whose first cell is `word` in
// backquotes, with the table's heading rows above it, so that it shows as a
// table of one row; empty when no row names it.
std::string ReferenceRow(std::string_view section, std::string_view word);

// The cell `column` (0-based) of that row, without backquotes and spaces.
std::string ReferenceCell(std::string_view section, std::string_view word, size_t column);

}  // namespace lsp
