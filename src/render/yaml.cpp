/*
 * Writes a flow as one YAML document, straight to the stream. YAML prints the top-level keys and
 * passes the trigger, variables and steps to yTrigger, yVariable and yStep, the last of which
 * recurses into child steps. Text from the flow goes through yQuote, which adds double quotes only
 * where needsQuote asks for them, or through yFieldMultiline, which can keep line breaks. Nesting
 * is expressed by the level passed along, two spaces each, so the level given to a helper must
 * match the spaces written by hand around it.
 */
#include "render/yaml.h"

#include <algorithm>

#include "render/field_format.h"
#include "render/value_format.h"
#include "render/yaml_detail.h"
#include "util/text.h"

namespace render {

namespace detail {

// A negative level is raised to zero, since cast to size_t it would ask for an enormous string.
std::string yIndent(int level) { return std::string(static_cast<size_t>(std::max(level, 0)) * 2, ' '); }

// Tells whether bare text could be read as something other than this string. Empty text gives
// false because yQuote deals with it first.
bool needsQuote(std::string_view s) {
  if (s.empty()) return false;
  // Digits, signs and the dot are listed beside YAML's own markers, so "100" is quoted and stays a
  // string rather than becoming a number.
  static constexpr std::string_view kIndicators = " !\"#%&'*+,-.0123456789>?@[`{|";
  if (kIndicators.find(s.front()) != std::string_view::npos) return true;
  // Line breaks, tabs and every other control character (or a byte that is not
  // UTF-8) are only shown as escapes inside double quotes.
  if (util::EscapeControls(s) != s) return true;
  // A colon and space would split the text into key and value, a space and hash would start a
  // comment, and a colon at the end would make the text a key.
  if (s.find(": ") != std::string_view::npos) return true;
  if (s.find(" #") != std::string_view::npos) return true;
  if (s.back() == ':') return true;
  static const char* const kKeywords[] = {"~",    "no",   "on",   "off",   "yes",  "null",
                                          "true", ".inf", ".nan", "-.inf", "false"};
  // Compared in lower case, so "No" and "TRUE" are quoted too; YAML readers can take such words
  // for booleans or null.
  const std::string lower = util::ToLower(s);
  return std::any_of(std::begin(kKeywords), std::end(kKeywords), [&](const char* k) { return lower == k; });
}

std::string yEscape(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  // Backslashes are doubled before EscapeControls runs. The other way round, the backslashes it
  // adds would be doubled as well, and its escapes would be read back as plain text.
  for (const char c : s) {
    switch (c) {
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      default: out.push_back(c);
    }
  }
  // Line feed, carriage return and tab become \n, \r and \t; the other control
  // characters \x1b, \u009b and the like, all valid double-quoted YAML escapes.
  return util::EscapeControls(out);
}

std::string yQuote(std::string_view s) {
  // A key with nothing after it would read as null, so empty text is written as a pair of quotes.
  if (s.empty()) return "\"\"";
  if (needsQuote(s)) return "\"" + yEscape(s) + "\"";
  return std::string(s);
}

// The key is written without quoting, so it must be a plain word.
void yField(std::ostream& w, int level, std::string_view key, std::string_view value) {
  w << yIndent(level) << key << ": " << yQuote(value) << "\n";
}

namespace {
// True when every line can stand in a literal block as it is: no control
// character but the tab (plain content in YAML) and nothing that is not UTF-8.
// Other text is written quoted, where such characters show as escapes.
bool literalSafe(const std::vector<std::string_view>& lines) {
  for (const auto line : lines) {
    // Splitting at tabs keeps them out of the comparison, since EscapeControls would change them
    // and so rule out the block.
    for (const auto part : util::Split(line, "\t")) {
      if (util::EscapeControls(part) != part) return false;
    }
  }
  return true;
}
}  // namespace

// Uses a literal block for text of at least two lines; a single line, or text that literalSafe
// refuses, goes to yField. A carriage return is refused, so text with Windows line ends is written
// quoted on one line.
void yFieldMultiline(std::ostream& w, int level, std::string_view key, std::string_view value) {
  const auto pieces = util::Split(value, "\n");
  if (pieces.size() < 2 || !literalSafe(pieces)) {
    yField(w, level, key, value);
    return;
  }
  w << yIndent(level) << key << ": |\n";
  for (const auto piece : pieces) {
    // Blank lines get no indentation, which avoids lines of trailing spaces.
    if (piece.empty()) {
      w << "\n";
    } else {
      w << yIndent(level + 1) << piece << "\n";
    }
  }
}

// Ends without a line break, so the caller can add one before nested content or write " []" on the
// same line.
void yKey(std::ostream& w, int level, std::string_view key) { w << yIndent(level) << key << ":"; }

// The first six keys are written even when empty, so a reader can count on them; comment and
// fields appear only when filled.
void yTrigger(std::ostream& w, int level, const model::Trigger& t) {
  yField(w, level, "type", t.Type);
  yField(w, level, "type_label", t.TypeLabel);
  yField(w, level, "name", t.Name);
  yField(w, level, "definition", t.Definition);
  yField(w, level, "table", t.Table);
  yField(w, level, "table_display", t.TableDisplay);
  if (!t.Comment.empty()) yField(w, level, "comment", t.Comment);
  if (t.Fields.empty()) return;
  yKey(w, level, "fields");
  w << "\n";
  // Items lie one level below the key. The dash and its space take two columns, so the later keys
  // of an item are padded by two spaces to line up with the first.
  const std::string i = yIndent(level + 1);
  for (const auto& f : t.Fields) {
    w << i << "- path: " << yQuote(f.Path) << "\n";
    w << i << "  label: " << yQuote(f.Label) << "\n";
    w << i << "  type: " << yQuote(f.Type) << "\n";
    if (!f.Reference.empty()) {
      w << i << "  reference: " << yQuote(f.Reference) << "\n";
      w << i << "  reference_display: " << yQuote(f.RefDisplay) << "\n";
    }
    if (!f.ParentTable.empty()) w << i << "  parent_table: " << yQuote(f.ParentTable) << "\n";
    if (!f.ColumnName.empty()) w << i << "  column_name: " << yQuote(f.ColumnName) << "\n";
  }
}

void yVariable(std::ostream& w, int level, const model::Variable& v) {
  const std::string i = yIndent(level);
  w << i << "- name: " << yQuote(v.Name) << "\n";
  w << i << "  label: " << yQuote(v.Label) << "\n";
  w << i << "  type: " << yQuote(v.Type) << "\n";
  w << i << "  type_label: " << yQuote(v.TypeLabel) << "\n";
  // Flags are written bare so that they read as booleans; yQuote would turn true into a quoted
  // string.
  if (v.Mandatory) w << i << "  mandatory: true\n";
  if (!v.Reference.empty()) {
    w << i << "  reference: " << yQuote(v.Reference) << "\n";
    w << i << "  reference_display: " << yQuote(v.RefDisplay) << "\n";
  }
  if (!v.DefaultValue.empty()) w << i << "  default_value: " << yQuote(v.DefaultValue) << "\n";
  if (v.MaxLength > 0) w << i << "  max_length: " << v.MaxLength << "\n";
  if (v.ReadOnly) w << i << "  read_only: true\n";
  if (!v.VirtualType.empty()) w << i << "  virtual_type: " << yQuote(v.VirtualType) << "\n";
  if (!v.Help.empty()) w << i << "  help: " << yQuote(v.Help) << "\n";
  if (!v.Hint.empty()) w << i << "  hint: " << yQuote(v.Hint) << "\n";
}

// Writes one list item whose dash stands at the given level. Order, name and kind are always
// present, and the other keys depend on the step's content.
void yStep(std::ostream& w, int level, const model::Step& s) {
  const std::string i = yIndent(level);
  w << i << "- order: " << yQuote(s.Order) << "\n";
  w << i << "  name: " << yQuote(s.Name) << "\n";
  w << i << "  kind: " << yQuote(model::String(s.Kind)) << "\n";
  if (!s.UIID.empty()) w << i << "  ui_id: " << yQuote(s.UIID) << "\n";
  if (!s.Comment.empty()) w << i << "  comment: " << yQuote(s.Comment) << "\n";
  if (!s.SubflowName.empty()) {
    w << i << "  subflow: " << yQuote(s.SubflowName) << "\n";
    w << i << "  subflow_sys_id: " << yQuote(s.SubflowSysID) << "\n";
  }
  if (s.ActionMeta) {
    const auto& m = *s.ActionMeta;
    w << i << "  action_type:\n";
    w << i << "    name: " << yQuote(m.Name) << "\n";
    w << i << "    category: " << yQuote(m.Category) << "\n";
    w << i << "    access: " << yQuote(m.Access) << "\n";
    if (m.SystemLevel) w << i << "    system_level: true\n";
    // Two levels are four spaces past i, the column of the keys written by hand above. The script
    // further down sits six spaces in, hence level + 3 there.
    if (!m.Description.empty()) yFieldMultiline(w, level + 2, "description", m.Description);
  }
  if (s.HasErrorHandler) w << i << "  error_handler: true\n";
  if (!s.Values.empty()) {
    w << i << "  values:\n";
    for (const auto& v : s.Values) {
      // The display value is only a fallback for an empty stored value, as in the tree.
      const std::string& raw = v.Value.empty() ? v.DisplayValue : v.Value;
      // A value that is wholly a display object is written as a pair, so its stored value
      // survives; for others only the readable form is written. {"display": "Open", "value": "1"}
      // gives display: Open and raw: "1", quoted for its digit.
      const render::DisplayObject obj = render::ParseDisplayValueObject(raw);
      const std::string shown = obj.Ok ? "" : render::HumanizeValue(raw, v.Type);
      // An entry with nothing to show is skipped, but a scripted one is kept for its flag and its
      // script.
      if (shown.empty() && !obj.Ok && !v.ScriptActive) continue;
      w << i << "    - name: " << yQuote(v.Name) << "\n";
      // Label and category are left out where they add nothing: a label equal to the name, or the
      // category "input".
      if (v.Label != v.Name) w << i << "      label: " << yQuote(v.Label) << "\n";
      if (!v.Category.empty() && v.Category != "input") w << i << "      category: " << yQuote(v.Category) << "\n";
      if (obj.Ok) {
        w << i << "      value:\n";
        w << i << "        display: " << yQuote(obj.Display) << "\n";
        w << i << "        raw: " << yQuote(obj.Value) << "\n";
      } else if (!shown.empty()) {
        w << i << "      value: " << yQuote(shown) << "\n";
      }
      if (!v.Type.empty()) w << i << "      type: " << yQuote(v.Type) << "\n";
      if (v.Mandatory) w << i << "      mandatory: true\n";
      if (v.ScriptActive) {
        w << i << "      scripted: true\n";
        if (!v.Script.empty()) yFieldMultiline(w, level + 3, "script", v.Script);
      }
    }
  }
  if (!s.Inputs.empty()) {
    w << i << "  inputs:\n";
    for (const auto& in : s.Inputs) {
      w << i << "    - name: " << yQuote(in.Name) << "\n";
      if (in.Label != in.Name) w << i << "      label: " << yQuote(in.Label) << "\n";
      if (!in.Type.empty()) w << i << "      type: " << yQuote(in.Type) << "\n";
      if (!in.Reference.empty()) w << i << "      reference: " << yQuote(in.Reference) << "\n";
      if (in.Mandatory) w << i << "      mandatory: true\n";
      if (!in.Value.empty()) w << i << "      value: " << yQuote(in.Value) << "\n";
      if (!in.DefaultValue.empty()) w << i << "      default_value: " << yQuote(in.DefaultValue) << "\n";
    }
  }
  if (!s.Outputs.empty()) {
    w << i << "  outputs:\n";
    for (const auto& out : s.Outputs) {
      // The output itself gives only the name; type, reference and choices come from its pill.
      const model::DataPill& o = *out.Pill;
      w << i << "    - name: " << yQuote(out.Name) << "\n";
      w << i << "      type: " << yQuote(o.Type) << "\n";
      if (!o.Reference.empty()) {
        w << i << "      reference: " << yQuote(o.Reference) << "\n";
        w << i << "      reference_display: " << yQuote(o.RefDisplay) << "\n";
      }
      if (!o.Choices.empty()) {
        w << i << "      choices:\n";
        for (const auto& c : o.Choices) {
          w << i << "        - label: " << yQuote(c.Label) << "\n";
          w << i << "          value: " << yQuote(c.Value) << "\n";
        }
      }
    }
  }
  if (!s.RecordDotWalks.empty()) {
    w << i << "  record_dot_walks:\n";
    for (const auto& d : s.RecordDotWalks) {
      w << i << "    - output: " << yQuote(d.OutputName) << "\n";
      w << i << "      field: " << yQuote(d.FieldName) << "\n";
      w << i << "      type: " << yQuote(d.Type) << "\n";
      if (!d.Reference.empty()) w << i << "      reference: " << yQuote(d.Reference) << "\n";
    }
  }
  if (!s.Children.empty()) {
    w << i << "  steps:\n";
    // Children repeat the same item layout; level + 2 puts their dashes two spaces to the right of
    // the steps key.
    for (const auto& c : s.Children) yStep(w, level + 2, *c);
  }
}

}  // namespace detail

// The keys from name to updated_on are written for every flow in a fixed order, empty or not.
// Dates go out as stored, without the formatDate call of the text report.
void YAML(std::ostream& w, const model::Flow& f) {
  using namespace detail;
  w << "---\n";
  yField(w, 0, "name", f.Name);
  yField(w, 0, "sys_id", f.SysID);
  yField(w, 0, "type", f.Type);
  yField(w, 0, "status", f.Status);
  yField(w, 0, "internal_name", f.InternalName);
  yField(w, 0, "run_as", f.RunAs);
  yField(w, 0, "priority", f.Priority);
  yField(w, 0, "active", boolStr(f.Active));
  yField(w, 0, "access", f.Access);
  yField(w, 0, "scope", f.Scope);
  yField(w, 0, "package", f.Package);
  yField(w, 0, "category", f.Category);
  yField(w, 0, "api_callable", boolStr(f.CallableByAPI));
  yField(w, 0, "sc_callable", boolStr(f.SCCallable));
  yField(w, 0, "run_with_roles", f.RunWithRoles);
  yField(w, 0, "copied_from", f.CopiedFrom);
  yField(w, 0, "created_by", f.CreatedBy);
  yField(w, 0, "created_on", f.CreatedOn);
  yField(w, 0, "updated_by", f.UpdatedBy);
  yField(w, 0, "updated_on", f.UpdatedOn);
  if (!f.Description.empty()) yFieldMultiline(w, 0, "description", f.Description);
  if (f.Trigger) {
    w << "trigger:\n";
    yTrigger(w, 1, *f.Trigger);
  } else {
    // Without a trigger the key stays, with an empty string in place of the mapping.
    yField(w, 0, "trigger", "");
  }
  // Pointers let one loop serve the three lists without copying them.
  const std::pair<const char*, const std::vector<model::Variable>*> lists[] = {
      {"inputs", &f.Inputs}, {"outputs", &f.Outputs}, {"variables", &f.Variables}};
  for (const auto& [key, list] : lists) {
    yKey(w, 0, key);
    // An empty list is written as [], since a bare key would read as null.
    if (list->empty()) {
      w << " []\n";
      continue;
    }
    w << "\n";
    for (const auto& v : *list) yVariable(w, 1, v);
  }
  // Stages, unlike the lists above, are left out entirely when there are none.
  if (!f.Stages.empty()) {
    yKey(w, 0, "stages");
    w << "\n";
    for (const auto& st : f.Stages) {
      w << yIndent(1) << "- label: " << yQuote(st.Label) << "\n";
      w << yIndent(1) << "  value: " << yQuote(st.Value) << "\n";
      if (!st.ComponentIndexes.empty()) {
        std::vector<std::string> idx;
        for (const auto n : st.ComponentIndexes) idx.push_back(std::to_string(n));
        // The indexes go unquoted into one inline list, such as [0, 2], so they read as numbers.
        w << yIndent(1) << "  steps: [" << util::Join(idx, ", ") << "]\n";
      }
      if (st.AlwaysShow) w << yIndent(1) << "  always_show: true\n";
    }
  }
  yKey(w, 0, "steps");
  if (f.Steps.empty()) {
    w << " []\n";
    return;
  }
  w << "\n";
  for (const auto& s : f.Steps) yStep(w, 1, *s);
}

}  // namespace render
