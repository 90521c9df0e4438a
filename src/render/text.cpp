/*
 * Writes the text report of one flow to a stream, top to bottom in a single pass. Text prints the
 * banner and the fixed list of properties, then hands the trigger to renderTrigger, the inputs,
 * outputs and flow variables to renderVariable one at a time, and the steps to renderStep. Options
 * supplies the colouring and the ruled lines. The layout rests on the order of the writes: Text
 * draws the rules between sections, and the helpers here finish their own lines so that the next
 * write starts on a fresh one.
 */
#include "render/text.h"

#include "render/field_format.h"
#include "render/options.h"
#include "render/steps.h"
#include "render/type_labels.h"
#include "render/wrap_text.h"
#include "util/text.h"

namespace render {

namespace {

// Expects the caller to have drawn the ruled line above; it draws the one under its own heading
// and ends with a blank line. Table, definition, comment and fields each appear only when filled.
void renderTrigger(std::ostream& w, const model::Trigger& t, const Options& o) {
  w << o.colorSection("TRIGGER:") << " " << o.bold(t.TypeLabel) << " " << o.dim("(" + t.Type + ")") << "\n";
  w << o.colorSingleLine() << "\n";
  if (!t.Table.empty()) {
    w << "  " << o.colorLabel("Table:") << " " << util::EscapeControls(t.Table);
    if (!t.TableDisplay.empty()) w << " " << o.dim("(" + t.TableDisplay + ")");
    w << "\n";
  }
  if (!t.Definition.empty())
    w << "  " << o.colorLabel("Definition:") << " " << util::EscapeControls(t.Definition) << "\n";
  if (!t.Comment.empty()) w << "  " << o.colorLabel("Comment:") << " " << util::EscapeControls(t.Comment) << "\n";
  if (!t.Fields.empty()) {
    w << "  " << o.colorLabel("Available Fields:") << "\n";
    for (const auto& f : t.Fields) {
      // The base type is passed along so that a type without a label of its own can still show the
      // label of its base.
      w << "    - " << util::EscapeControls(f.Label) << " " << o.dim("(" + typeDisplay(f.Type, f.BaseType) + ")");
      if (!f.Reference.empty()) {
        w << " \xe2\x86\x92 " << o.cyan(f.RefDisplay);
        // The raw name in brackets is added only when it differs from the display name, so the
        // same word isn't printed twice.
        if (f.RefDisplay != f.Reference) w << " " << o.dim("[" + f.Reference + "]");
      }
      // Both halves are needed to form table.column; with one missing the origin arrow is dropped.
      if (!f.ParentTable.empty() && !f.ColumnName.empty()) {
        w << " \xe2\x86\x90 " << o.dim(f.ParentTable + "." + f.ColumnName);
      }
      if (!f.CatalogLabel.empty()) w << " " << o.dim("[" + f.CatalogLabel + "]");
      w << "\n";
    }
  }
  w << "\n";
}

// Prints one numbered entry and its indented details. The index is one-based and comes from the
// caller. The kind only decides whether a form link (output) or a data flow (input) can appear, so
// a "variable" entry shows neither.
void renderVariable(std::ostream& w, int index, const std::string& kind, const Options& o, const model::Variable& v) {
  w << "  " << o.colorStepOrder(std::to_string(index) + ".") << " " << util::EscapeControls(orName(v.Label, v.Name))
    << " " << o.dim("(" + v.TypeLabel);
  // The two parentheses are dimmed in separate calls, which keeps the red word and the length
  // outside the dim styling. A mandatory text of length 40 with the label String reads (String,
  // mandatory, max: 40).
  if (v.Mandatory) w << ", " << o.red("mandatory");
  // Zero or a negative length counts as no limit and prints nothing.
  if (v.MaxLength > 0) w << ", max: " << v.MaxLength;
  w << o.dim(")");
  if (v.VirtualType == "script") w << " " << o.yellow("[scripted]");
  w << "\n";
  if (!v.Reference.empty()) {
    w << "     \xe2\x86\x92 " << o.cyan(v.RefDisplay);
    if (v.RefDisplay != v.Reference) w << " " << o.dim("[" + v.Reference + "]");
    w << "\n";
  }
  // `shown` is written as it is: instance text in it must be escaped already.
  auto detail = [&](const char* label, const std::string& shown) {
    w << "     " << o.colorLabel(label) << " " << shown << "\n";
  };
  if (!v.DefaultValue.empty()) detail("Default:", o.colorValue(util::Quote(v.DefaultValue)));
  if (!v.DependentOn.empty() || !v.Dependent.empty()) {
    detail("Depends on:", util::EscapeControls(coalesce({v.DependentOn, v.Dependent})));
  }
  if (!v.Help.empty()) detail("Help:", util::EscapeControls(v.Help));
  if (!v.Hint.empty()) detail("Hint:", util::EscapeControls(v.Hint));
  if (!v.Comments.empty()) detail("Note:", util::EscapeControls(v.Comments));
  if (kind == "output" && !v.InternalLink.empty()) detail("Form:", util::EscapeControls(v.InternalLink));
  if (kind == "input") {
    if (auto it = v.Attributes.find("_data_flow"); it != v.Attributes.end()) {
      w << "     \xe2\x86\x92 " << o.colorLabel("Data flow:") << " consumed by " << util::EscapeControls(it->second)
        << "\n";
    }
  }
}

}  // namespace

void Text(std::ostream& w, const model::Flow& f, const Options& o) {
  // Any type other than "subflow" gets the FLOW banner.
  const bool subflow = f.Type == "subflow";
  w << o.colorDoubleLine() << "\n";
  w << o.colorSection(subflow ? "SUBFLOW:" : "FLOW:") << " " << o.bold(f.Name) << "\n";
  w << o.colorDoubleLine() << "\n";
  printFieldC(w, "Type", subflow ? "Subflow (Reusable)" : "Flow (Triggered)", o);
  printFieldC(w, "Status", f.Status, o);
  printFieldC(w, "Run As", f.RunAs, o);
  printFieldC(w, "Priority", orNone(f.Priority), o);
  printFieldC(w, "Active", boolStr(f.Active), o);
  printFieldC(w, "Access", f.Access, o);
  printFieldC(w, "Scope", orNone(f.Scope), o);
  printFieldC(w, "Package", orNone(f.Package), o);
  printFieldC(w, "Internal Name", f.InternalName, o);
  printFieldC(w, "Category", orNone(f.Category), o);
  printFieldC(w, "API Callable", yesNo(f.CallableByAPI), o);
  printFieldC(w, "SC Callable", yesNo(f.SCCallable), o);
  printFieldC(w, "Cloned From", orNone(f.CopiedFrom), o);
  printFieldC(w, "Run With Roles", orNone(f.RunWithRoles), o);
  // Date and author share one line that depends on the date: without it the author isn't shown
  // either.
  if (!f.CreatedOn.empty()) {
    w << o.colorLabel("Created:      ") << " " << util::EscapeControls(formatDate(f.CreatedOn)) << " by "
      << util::EscapeControls(f.CreatedBy) << "\n";
  }
  if (!f.UpdatedOn.empty()) {
    w << o.colorLabel("Updated:      ") << " " << util::EscapeControls(formatDate(f.UpdatedOn)) << " by "
      << util::EscapeControls(f.UpdatedBy) << "\n";
  }
  if (!f.Description.empty()) {
    w << "\n" << o.colorSection("DESCRIPTION:") << "\n";
    // Wrapping comes before escaping because wrapText splits at real line breaks, which
    // EscapeControls would already have turned into visible escapes. An escaped line can therefore
    // end up longer than 60.
    for (const auto& line : wrapText(f.Description, 60)) w << "  " << util::EscapeControls(line) << "\n";
  }
  w << "\n" << o.colorSingleLine() << "\n";
  if (f.Trigger) {
    renderTrigger(w, *f.Trigger, o);
  } else {
    w << o.colorSection("TRIGGER:") << " " << o.dim("(none - subflow)") << "\n";
  }
  w << o.colorSingleLine() << "\n";

  if (!f.Inputs.empty()) {
    w << o.colorSection("INPUTS:") << "\n" << o.colorSingleLine() << "\n";
    for (size_t i = 0; i < f.Inputs.size(); ++i) renderVariable(w, static_cast<int>(i + 1), "input", o, f.Inputs[i]);
  } else {
    // Inputs keep their heading even when there are none, unlike outputs and flow variables below,
    // whose sections vanish when empty.
    w << o.colorSection("INPUTS:") << " " << o.dim(f.Type == "flow" ? "(none - triggered flow)" : "(none)") << "\n"
      << o.colorSingleLine() << "\n";
  }
  if (!f.Outputs.empty()) {
    w << "\n" << o.colorSingleLine() << "\n" << o.colorSection("OUTPUTS:") << "\n" << o.colorSingleLine() << "\n";
    for (size_t i = 0; i < f.Outputs.size(); ++i) renderVariable(w, static_cast<int>(i + 1), "output", o, f.Outputs[i]);
  }
  if (!f.Variables.empty()) {
    w << "\n"
      << o.colorSingleLine() << "\n"
      << o.colorSection("FLOW VARIABLES:") << "\n"
      << o.colorSingleLine() << "\n";
    for (size_t i = 0; i < f.Variables.size(); ++i) {
      renderVariable(w, static_cast<int>(i + 1), "variable", o, f.Variables[i]);
    }
  }
  w << "\n" << o.colorSingleLine() << "\n" << o.colorSection("STEPS:") << "\n" << o.colorSingleLine() << "\n";
  if (f.Steps.empty()) {
    w << o.dim("  (no steps)") << "\n";
  } else {
    for (const auto& s : f.Steps) renderStep(w, *s, "  ", 0, o);
  }
}

}  // namespace render
