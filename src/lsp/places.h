#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "lsp/yaml_lines.h"

namespace lsp {

// Whether `path` ends in an item of a list of steps (top-level steps or a
// block: then, else, do, catch, branches).
bool IsStepItem(const std::vector<PathStep>& path);
// Whether `path` is a step's "inputs" mapping.
bool IsStepInputs(const std::vector<PathStep>& path);

// The value of `key` (quotes removed) in the mapping of the list item that
// `item` opens; empty when it has none.
std::string ValueIn(const YamlLines& lines, const PathStep& item, std::string_view key);

// The name of the ServiceNow action an action step's text names: the
// alias's action, or the text itself.
std::string ActionName(const std::string& text);

}  // namespace lsp
