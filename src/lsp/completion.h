#pragma once

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "lsp/text_document.h"
#include "lsp/yaml_lines.h"

namespace lsp {

// Names an instance knows, offered beside the language's own where they fit
// (actions and subflows by name, tables where a table is named); empty when
// the server has no instance.
struct InstanceNames {
  std::vector<std::string> actions, subflows, tables;
};

// The completion items at `pos` (a CompletionList): the keys that fit where
// the place stands (top level, trigger, step, step inputs of its action,
// inputs and variables, stages), the values of a key (trigger types, action
// aliases, variable types, the fixed values the reference lists, condition
// operators), and after "$" the data pills in scope there.
nlohmann::json Complete(const TextDocument& doc, const YamlLines& lines, Position pos, PositionEncoding enc,
                        const InstanceNames& instance);

}  // namespace lsp
