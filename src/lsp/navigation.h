#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "lsp/text_document.h"
#include "lsp/yaml_lines.h"

namespace lsp {

// The navigation requests about the step ids, inputs and variables that data
// pills name. Each answers in the protocol's form for `uri`, null when the
// place names nothing.

// Where the name at `pos` is declared (a Location).
nlohmann::json DefinitionAt(const std::string& uri, const TextDocument& doc, const YamlLines& lines, Position pos,
                            PositionEncoding enc);
// Every place that writes the name at `pos` (Location[]), its declaration
// first when `withDeclaration`.
nlohmann::json ReferencesAt(const std::string& uri, const TextDocument& doc, const YamlLines& lines, Position pos,
                            PositionEncoding enc, bool withDeclaration);
// The range of the name at `pos` that a rename would change, or null.
nlohmann::json PrepareRenameAt(const TextDocument& doc, const YamlLines& lines, Position pos, PositionEncoding enc);

// The edits that rename the name at `pos` to `newName` everywhere it is
// written (a WorkspaceEdit), or an empty string with `error` set when the
// place names nothing or `newName` is not a name (lower-case letters, digits
// and "_", starting with a letter).
nlohmann::json RenameAt(const std::string& uri, const TextDocument& doc, const YamlLines& lines, Position pos,
                        PositionEncoding enc, const std::string& newName, std::string& error);

}  // namespace lsp
