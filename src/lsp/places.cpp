/*
 * Tells steps and their inputs apart from other places by the YAML path, and reads what an item
 * says about itself.
 */
#include "lsp/places.h"

#include "schema/vocabulary.h"

namespace lsp {

bool IsStepItem(const std::vector<PathStep>& path) {
  if (path.size() < 2 || !path.back().item) return false;
  if (path.front().key == "stages" || path.front().key == "_metadata") return false;
  // The item is the last path step, so the list holding it is the one before.
  const std::string& list = path[path.size() - 2].key;
  return list == "steps" || list == "then" || list == "else" || list == "do" || list == "catch" || list == "branches";
}

bool IsStepInputs(const std::vector<PathStep>& path) {
  // Without its last part the path must itself be a step item, as in steps, item, inputs.
  return path.size() >= 3 && path.back().key == "inputs" && IsStepItem({path.begin(), path.end() - 1});
}

std::string ValueIn(const YamlLines& lines, const PathStep& item, std::string_view key) {
  const YamlLine& first = lines.At(item.line);
  // The column of the item's first key picks out the keys of the same mapping.
  for (const YamlLine* l : lines.Siblings(item.line, first.keyColumn)) {
    if (l->key != key) continue;
    std::string_view v = l->value;
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
      v = v.substr(1, v.size() - 2);
    }
    return std::string(v);
  }
  return {};
}

std::string ActionName(const std::string& text) {
  const auto& aliases = schema::Vocab().actionAliases;
  const auto it = aliases.find(text);
  return it == aliases.end() ? text : it->second;
}

}  // namespace lsp
