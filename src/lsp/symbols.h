#pragma once

#include <nlohmann/json.hpp>

#include "lsp/text_document.h"
#include "lsp/yaml_lines.h"
#include "schema/flow_def.h"

namespace lsp {

// The document's outline as DocumentSymbol[]: the trigger, the inputs,
// outputs and variables, the stages, and the steps with their blocks nested,
// each named as the editor's outline names it.
nlohmann::json DocumentSymbols(const schema::FlowDef& def, const TextDocument& doc, const YamlLines& lines,
                               PositionEncoding enc);

}  // namespace lsp
