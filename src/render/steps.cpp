/*
 * Writes the steps of a flow as an indented text report. renderStep prints a heading from the
 * icon, number and tag helpers, then the detail sections, and finally calls itself for the
 * children. Sections with nothing to show are left out, and values and inputs also depend on the
 * switches in Options. Text from the model reaches the stream either through a colour helper,
 * which escapes control characters, or through util::EscapeControls directly; new output has to
 * keep to one of the two.
 */
#include "render/steps.h"

#include <algorithm>

#include "render/field_format.h"
#include "render/type_labels.h"
#include "render/value_format.h"
#include "util/text.h"

namespace render {

using model::StepKind;

// With an empty order text and order number 3 this gives "3".
std::string stepNumber(const model::Step& s) { return s.Order.empty() ? std::to_string(s.OrderNum) : s.Order; }

// The tag is returned unescaped; renderStep passes it through colorStepTag, which escapes the
// names in it.
std::string stepKindTag(const model::Step& s) {
  switch (s.Kind) {
    case StepKind::Subflow: return "Subflow: " + s.SubflowName;
    case StepKind::If: return "If";
    case StepKind::ElseIf: return "Else If";
    case StepKind::Else: return "Else";
    case StepKind::ForEach: return "For Each";
    case StepKind::DoUntil: return "Do Until";
    case StepKind::Parallel: return "\xe2\x80\x96 Parallel";
    case StepKind::Try: return "Try";
    case StepKind::Catch: return "Catch";
    case StepKind::End: return "End";
    case StepKind::Decision: return "Decision: " + s.Name;
    case StepKind::SetFlowVariables: return "Set Flow Variables";
    case StepKind::AssignOutputs: return "Assign Outputs";
    // Kinds without a fixed tag, Wait among them, show the step's own name.
    default: return s.Name;
  }
}

std::string stepIcon(StepKind kind, std::string_view name) {
  switch (kind) {
    case StepKind::Subflow: return "\xe2\xa7\xab";  // ⧫
    case StepKind::If:
    case StepKind::ElseIf: return "\xe2\x97\x87";  // ◇
    case StepKind::Else: return "\xe2\x97\x86";    // ◆
    case StepKind::ForEach:
    case StepKind::DoUntil: return "\xe2\x86\xbb";   // ↻
    case StepKind::Parallel: return "\xe2\x95\x90";  // ═
    case StepKind::Wait: return "\xe2\x8f\xb3";      // ⏳
    case StepKind::Try: return "\xe2\x8e\xa1";       // ⎡
    case StepKind::Catch: return "\xe2\x8e\xa3";     // ⎣
    case StepKind::End: return "\xe2\x8f\xb9";       // ⏹
    case StepKind::Decision: return "\xe2\x97\x88";  // ◈
    case StepKind::SetFlowVariables:
    case StepKind::AssignOutputs: return "\xe2\x89\xa1";  // ≡
    // Kinds with no mark of their own are told apart by name, using the keyword tests in
    // actionIcon.
    default: return actionIcon(name);
  }
}

// Picks a mark by testing keywords from top to bottom, and the first match wins, so the order of
// the tests is part of the result. "Approval Email" contains both "email" and "approval" and gets
// the envelope, because that test comes first. A name that matches nothing gets the plain dot.
std::string actionIcon(std::string_view name) {
  // The name is lowered once, so the keywords below must be written in lower case to match.
  const std::string n = util::ToLower(name);
  auto has = [&](std::initializer_list<const char*> parts) {
    return std::any_of(parts.begin(), parts.end(), [&](const char* p) { return n.find(p) != std::string::npos; });
  };
  // Compares the whole name, for words too short or too general to search for inside a name.
  auto is = [&](std::initializer_list<const char*> names) {
    return std::any_of(names.begin(), names.end(), [&](const char* p) { return n == p; });
  };
  if (has({"look up record"})) return "\xf0\x9f\x94\x8d";                        // 🔍
  if (has({"create record", "create task", "insert"})) return "\xe2\x9c\x9a";    // ✚
  if (has({"update record", "update field"})) return "\xe2\x9c\x8e";             // ✎
  if (has({"delete record", "delete attachment"})) return "\xe2\x9c\x96";        // ✖
  if (has({"send email", "send notification", "email"})) return "\xe2\x9c\x89";  // ✉
  if (has({"create event"})) return "\xe2\x9a\xa1";                              // ⚡
  if (has({"approval", "approve"})) return "\xe2\x9c\x94";                       // ✔
  if (has({"run script", "script", "transform"})) return "\xe2\x9a\x99";         // ⚙
  if (has({"rest", "http", "web service"})) return "\xe2\x87\x84";               // ⇄
  // "end" has to be the whole name: as a substring it would also match "send" and "append to flow
  // variable".
  if (has({"end flow", "end_flow"}) || is({"end"})) return "\xe2\x8f\xb9";       // ⏹
  if (has({"log", "log message"})) return "\xf0\x9f\x93\x8b";                    // 📋
  if (has({"set flow variable", "assign subflow output", "append to flow variable", "get flow output"})) {
    return "\xe2\x89\xa1";  // ≡
  }
  if (has({"add attachment"})) return "\xf0\x9f\x93\x8e";                        // 📎
  if (has({"try", "catch"})) return "\xe2\x9a\xa0";                              // ⚠
  if (has({"call a workflow", "dynamic flow"})) return "\xe2\x86\x97";           // ↗
  if (has({"decision"})) return "\xe2\x97\x88";                                  // ◈
  if (is({"skip iteration", "exit loop", "go back to"})) return "\xe2\x86\xa9";  // ↩
  if (has({"update flow template"})) return "\xf0\x9f\x93\x8b";                  // 📋
  if (has({"catalog", "request item"})) return "\xf0\x9f\x9b\x92";               // 🛒
  if (has({"cmdb", "configuration item"})) return "\xf0\x9f\x97\x84";            // 🗄
  if (has({"timer", "wait", "pause"})) return "\xe2\x8f\xb3";                    // ⏳
  return "\xe2\x97\x8f";                                                         // ●
}

// Writes one line for each value worth showing, or a short preview when the value comes from a
// script. The heading is written unconditionally, so the caller checks that the list is not empty.
void renderStepValues(std::ostream& w, const std::vector<model::StepValue>& values, const std::string& prefix,
                      const Options& o) {
  w << prefix << o.colorLabel("Values:") << "\n";
  for (const auto& v : values) {
    // The stored value takes precedence; the display value only fills in when it is empty.
    const std::string& raw = v.Value.empty() ? v.DisplayValue : v.Value;
    const std::string shown = render::HumanizeValue(raw, v.Type);
    // An empty value is skipped unless a script is active, since the script may still have text to
    // show.
    if (shown.empty() && !v.ScriptActive) continue;
    // Escaped here because the name goes straight to the stream, not through a colour helper.
    const std::string name = util::EscapeControls(orName(v.Label, v.Name));
    std::string tag;
    if (v.Category == "output") tag = o.dim("[out] ");
    else if (v.Category == "dynamic") tag = o.dim("[dyn] ");
    else if (v.Category == "variable") tag = o.dim("[var] ");
    if (v.ScriptActive && !v.Script.empty()) {
      w << prefix << "  " << tag << name << " = " << o.yellow("[script]") << "\n";
      // At most four pieces: three shown, the rest summed up as "...".
      std::vector<std::string_view> pieces;
      std::string_view rest = v.Script;
      // Takes up to three lines that end in a newline. For "a\nb\nc\nd" the pieces are a, b and c,
      // and "d" stays in rest. For "a\nb" the loop stops after a, and b is added below as the last
      // piece. The pieces are views into v.Script, so nothing is copied.
      while (pieces.size() < 3) {
        const size_t nl = rest.find('\n');
        if (nl == std::string_view::npos) break;
        pieces.push_back(rest.substr(0, nl));
        rest = rest.substr(nl + 1);
      }
      const bool hasFourth = pieces.size() == 3;
      if (!hasFourth) pieces.push_back(rest);
      for (auto piece : pieces) {
        piece = util::TrimSpace(piece);
        // A blank line prints nothing but has still used up one of the three places.
        if (!piece.empty()) w << prefix << "    " << o.dim(piece) << "\n";
      }
      if (hasFourth) w << prefix << "    " << o.dim("...") << "\n";
    } else if (!shown.empty()) {
      w << prefix << "  " << tag << name << " = " << o.colorValueWithPills(shown) << "\n";
    }
  }
}

// A choice with both texts shows as "Open/1"; one with a single text shows just that.
void renderChoices(std::ostream& w, const std::vector<model::Choice>& choices, const std::string& prefix,
                   const Options& o) {
  std::vector<std::string> items;
  for (const auto& c : choices) {
    if (!c.Label.empty() && !c.Value.empty()) items.push_back(c.Label + "/" + c.Value);
    else if (c.Value.empty()) items.push_back(c.Label);
    else items.push_back(c.Value);
  }
  w << prefix << o.colorLabel("Values:") << " " << o.dim(util::Join(items, ", ")) << "\n";
}

void renderUsedBy(std::ostream& w, const model::UsedByMap& usedBy, const std::string& prefix, const Options& o) {
  std::vector<std::string> items;
  for (const auto& [key, names] : usedBy) {  // std::map: ascending byte order
    // Only the first 8 bytes of the key are shown, to keep the line short: key "0123456789ab" with
    // names A and B gives "01234567(A,B)". A shorter key is shown whole.
    items.push_back(key.substr(0, 8) + "(" + util::Join(names, ",") + ")");
  }
  w << prefix << o.colorLabel("Data flow:") << " " << o.dim("consumed by " + util::Join(items, ", ")) << "\n";
}

namespace {
// Appends an arrow and the display name, followed by the reference in brackets only when it
// differs, so the same name is not printed twice.
void writeReference(std::ostream& w, const std::string& ref, const std::string& display, const Options& o) {
  w << " \xe2\x86\x92 " << o.cyan(display);
  if (display != ref) w << " " << o.dim("[" + ref + "]");
}
}  // namespace

// Writes the heading, the details and then the children, so a step's own details stay directly
// under it. Details are indented 6 spaces from the step and children 2, which keeps the two apart.
void renderStep(std::ostream& w, const model::Step& s, const std::string& indent, int depth, const Options& o) {
  const std::string detail = indent + "      ";
  w << indent << stepIcon(s.Kind, s.Name) << " " << o.colorStepOrder(stepNumber(s) + ".") << " ["
    << o.colorStepTag(stepKindTag(s)) << "]";
  if (!s.Comment.empty()) w << " " << o.dim(s.Comment);
  w << "\n";

  if (s.ActionMeta) {
    std::vector<std::string> words;
    if (s.ActionMeta->SystemLevel) words.emplace_back("system");
    if (!s.ActionMeta->Access.empty()) words.push_back(s.ActionMeta->Access);
    // With neither a system flag nor an access text there is nothing to put in the parentheses, so
    // the line is left out.
    if (!words.empty()) {
      w << detail << o.colorLabel("Action type:") << " " << o.dim("(" + util::Join(words, ", ") + ")") << "\n";
    }
    if (!s.ActionMeta->Category.empty()) {
      w << detail << o.colorLabel("Category:") << " " << o.dim(s.ActionMeta->Category) << "\n";
    }
  }
  if (o.ShowValues && !s.Values.empty()) renderStepValues(w, s.Values, detail, o);
  if (o.ShowInputs && !s.Inputs.empty()) {
    w << detail << o.colorLabel("Inputs:") << "\n";
    for (const auto& in : s.Inputs) {
      w << detail << "  - " << util::EscapeControls(in.Label);
      if (!in.Type.empty()) {
        // Inputs carry no base type here, so a type missing from the label table is shown under
        // its internal name.
        w << " " << o.dim("(" + typeDisplay(in.Type, "") + ")");
        // The reference is nested under the type check, so an input without a type shows no
        // reference either.
        if (!in.Reference.empty()) writeReference(w, in.Reference, in.RefDisplay, o);
      }
      if (in.Mandatory) w << " " << o.red("*required");
      if (!in.Value.empty()) w << " = " << o.colorPill(in.Value);
      w << "\n";
      if (!in.DefaultValue.empty()) {
        // Quoting makes the start and end of the default visible, including spaces at its edges.
        w << detail << "    " << o.colorLabel("Default:") << " " << o.colorValue(util::Quote(in.DefaultValue)) << "\n";
      }
    }
  }
  if (!s.Outputs.empty()) {
    w << detail << o.colorLabel("Outputs:") << "\n";
    for (const auto& out : s.Outputs) {
      // Pill must be set for every output, as it is read without a check.
      const model::DataPill& p = *out.Pill;
      // The opening parenthesis is left unclosed until after the reference. The reference has its
      // own colours and each helper ends with a reset, so the closing one needs a separate dim
      // call.
      w << detail << "  - " << util::EscapeControls(out.Name) << " " << o.dim("(" + typeDisplay(p.Type, p.BaseType));
      if (!p.Reference.empty()) writeReference(w, p.Reference, p.RefDisplay, o);
      w << o.dim(")") << "\n";
      if (!p.Choices.empty()) renderChoices(w, p.Choices, detail + "    ", o);
      if (!p.UsedBy.empty()) renderUsedBy(w, p.UsedBy, detail + "    ", o);
    }
  }
  if (!s.RecordDotWalks.empty()) {
    w << detail << o.colorLabel("Record dot-walks:") << "\n";
    // Laid out like the outputs, with the type and any reference sharing one pair of parentheses.
    for (const auto& d : s.RecordDotWalks) {
      w << detail << "  - " << util::EscapeControls(d.OutputName) << " \xe2\x86\x92 "
        << util::EscapeControls(d.FieldName) << " " << o.dim("(" + typeDisplay(d.Type, ""));
      if (!d.Reference.empty()) writeReference(w, d.Reference, d.RefDisplay, o);
      w << o.dim(")") << "\n";
    }
  }
  if (s.HasErrorHandler) w << detail << o.colorError("\xe2\x9a\xa0 Error handler: enabled") << "\n";
  // Children are printed in stored order and must not be null. Each level adds 2 spaces: a
  // grandchild of an unindented step starts at column 4, counting from 0, and its details at
  // column 10.
  for (const auto& c : s.Children) renderStep(w, *c, indent + "  ", depth + 1, o);
}

}  // namespace render
