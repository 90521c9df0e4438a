/*
 * Maps a view name, matched exactly, to a View and writes that view: WriteView passes the flow to
 * Text, Tree or YAML, or for Full to Text and then Tree.
 */
#include "render/views.h"

#include "render/text.h"
#include "render/tree.h"
#include "render/yaml.h"

namespace render {

std::optional<View> ViewNamed(std::string_view name) {
  if (name == "full") return View::Full;
  if (name == "text") return View::Text;
  if (name == "tree") return View::Tree;
  if (name == "yaml") return View::Yaml;
  return std::nullopt;
}

void WriteView(std::ostream& out, const model::Flow& flow, View view, const Options& opts) {
  const bool full = view == View::Full;
  if (full || view == View::Text) Text(out, flow, opts);
  if (full) out << "\n";
  if (full || view == View::Tree) Tree(out, flow, opts);
  if (view == View::Yaml) YAML(out, flow);
}

}  // namespace render
