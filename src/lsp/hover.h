#pragma once

#include <nlohmann/json.hpp>

#include "lsp/text_document.h"
#include "lsp/yaml_lines.h"

namespace lsp {

// What to show at `pos` (a Hover, or null): for a key, the reference's row
// and section about it; for an action, its ServiceNow name and the inputs it
// takes under other names, with what each is stored as; for a step input,
// what it is stored as; for a data pill, what it resolves to.
nlohmann::json HoverAt(const TextDocument& doc, const YamlLines& lines, Position pos, PositionEncoding enc);

}  // namespace lsp
