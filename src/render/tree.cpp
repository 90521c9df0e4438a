/*
 * Draws a flow as an outline with box characters. Tree writes the opening node, which is the
 * trigger if there is one and otherwise a subflow's name and inputs, then passes the top-level
 * steps to renderTreeStep and closes with an END node. renderTreeStep recurses depth first, and
 * what it hands down is the prefix string that keeps the vertical bars of the outer levels in
 * place.
 */
#include "render/tree.h"

#include "render/field_format.h"
#include "render/steps.h"
#include "render/type_labels.h"
#include "render/value_format.h"
#include "util/text.h"

namespace render {

namespace {

// One step of the outline and, below it, its children.
void renderTreeStep(std::ostream& w, const model::Step& step, const std::string& prefix, const Options& opts);

constexpr const char* kTee = "\xe2\x94\x9c\xe2\x94\x80\xe2\x94\x80 ";  // "├── "
constexpr const char* kBar = "\xe2\x94\x82";                           // "│"
}  // namespace

void Tree(std::ostream& w, const model::Flow& f, const Options& o) {
  w << o.colorSection("FLOW DIAGRAM:") << "\n";
  if (f.Trigger) {
    w << "\xe2\x94\x8c\xe2\x94\x80 \xe2\x9a\xa1 " << o.bold("TRIGGER:") << " " << o.yellow(f.Trigger->TypeLabel);
    if (!f.Trigger->Table.empty()) w << " " << o.dim("[" + f.Trigger->Table + "]");
    w << "\n" << kBar << "\n";
  } else if (f.Type == "subflow") {
    w << "\xe2\x94\x8c\xe2\x94\x80 \xe2\xa7\xab " << o.bold("SUBFLOW:") << " " << o.cyan(f.Name) << "\n";
    if (!f.Inputs.empty()) {
      std::vector<std::string> labels;
      for (const auto& in : f.Inputs) labels.push_back(in.Label);
      w << kBar << "  " << o.colorLabel("Inputs:") << " " << util::EscapeControls(util::Join(labels, ", ")) << "\n";
    }
    w << kBar << "\n";
  }
  for (const auto& s : f.Steps) renderTreeStep(w, *s, "", o);
  w << "\xe2\x94\x94\xe2\x94\x80\xe2\x94\x80 " << o.dim("\xe2\x8f\xb9") << " " << o.dim("END") << "\n";
}

namespace {

void renderTreeStep(std::ostream& w, const model::Step& s, const std::string& prefix, const Options& o) {
  // Every step uses the tee, even the last of its level, so no step needs to know its position; at
  // the top level the END line closes the bar.
  w << prefix << kTee << stepIcon(s.Kind, s.Name) << " " << o.colorStepOrder(stepNumber(s) + ".") << " ["
    << o.colorStepTag(stepKindTag(s)) << "]";
  if (!s.Comment.empty()) w << " " << o.dim(s.Comment);
  w << "\n";
  // Details start two columns to the right of the children's branches. With an empty prefix, a
  // child's line begins with a bar, three spaces and its own tee, and a grandchild's with two such
  // bars.
  const std::string detail = prefix + kBar + "     ";
  const std::string childPrefix = prefix + kBar + "   ";
  if (o.ShowValues) {
    for (const auto& v : s.Values) {
      const std::string& raw = v.Value.empty() ? v.DisplayValue : v.Value;
      const std::string shown = render::HumanizeValue(raw, v.Type);
      // Nothing readable means no line, except for a scripted value, which shows a [script] mark
      // instead of its text.
      if (shown.empty() && !v.ScriptActive) continue;
      w << detail << util::EscapeControls(orName(v.Label, v.Name)) << " = "
        << (v.ScriptActive ? o.yellow("[script]") : o.colorValueWithPills(shown)) << "\n";
    }
  }
  if (o.ShowInputs) {
    for (const auto& in : s.Inputs) {
      // A filled input shows its value, an unfilled one its type and a star if mandatory; one with
      // neither is left out.
      if (!in.Value.empty()) {
        w << detail << util::EscapeControls(in.Label) << " = " << o.colorPill(in.Value) << "\n";
      } else if (!in.Type.empty()) {
        w << detail << util::EscapeControls(in.Label) << " " << o.dim("(" + typeDisplay(in.Type, "") + ")");
        if (in.Mandatory) w << o.red(" *");
        w << "\n";
      }
    }
  }
  if (!s.Outputs.empty()) {
    std::vector<std::string> names;
    for (const auto& out : s.Outputs) names.push_back(out.Name);
    w << detail << o.colorLabel("Outputs:") << " " << o.dim(util::Join(names, ", ")) << "\n";
  }
  if (s.HasErrorHandler) w << detail << o.colorError("\xe2\x9a\xa0 error handler") << "\n";
  for (const auto& c : s.Children) renderTreeStep(w, *c, childPrefix, o);
}

}  // namespace

}  // namespace render
