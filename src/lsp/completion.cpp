/*
 * Builds the completion list for a cursor position. Complete finds the word being typed and sets
 * the range it occupies, then picks one of three routes: data pills after "$", values once the
 * cursor is past a key, or keys otherwise. The last two choose their candidates by the path of
 * enclosing YAML entries, taking them from the schema's records and vocabulary, the reference text
 * and the instance's names. The routes share one Builder, which must have its replace range before
 * items are added and which drops repeated labels.
 */
#include "lsp/completion.h"

#include <set>

#include "lsp/names.h"
#include "lsp/places.h"
#include "lsp/protocol_json.h"
#include "lsp/reference.h"
#include "schema/flow_def.h"
#include "schema/flow_def_fields.h"
#include "schema/step_type.h"
#include "schema/vocabulary.h"

namespace lsp {

namespace {

// The protocol's CompletionItemKind values used here.
enum class ItemKind { Property = 10, Value = 12, Keyword = 14, Reference = 18, EnumMember = 20, Operator = 24 };

bool isNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The document keys of a record's members, in declaration order.
template <class Record>
std::vector<std::string> keysOf() {
  // A value-initialised record is enough here, as the visitor looks at the keys and ignores the
  // members' values. Members visited with an empty key are left out, since they have nothing to
  // offer as a label.
  Record r{};
  std::vector<std::string> keys;
  schema::VisitFields(r, [&](std::string_view key, auto&) {
    if (!key.empty()) keys.emplace_back(key);
  });
  return keys;
}

// The words in backquotes of a reference cell: "`flow` or `subflow`".
std::vector<std::string> quotedWords(std::string_view section, std::string_view key) {
  const std::string row = ReferenceRow(section, key);
  std::vector<std::string> words;
  // The value cell is the second: skip the header rows and the key's own cell.
  const size_t last = row.rfind("\n", row.size() - 2);
  std::string_view line = std::string_view(row).substr(last == std::string::npos ? 0 : last + 1);
  // Searching from 1 passes the bar that opens the row, so this is the bar between the key's cell
  // and the value cell. In "| `type` | `flow` or `subflow` |" the cell cut out below holds the two
  // words flow and subflow.
  size_t cellStart = line.find('|', 1);
  if (cellStart == std::string_view::npos) return words;
  const size_t cellEnd = line.find('|', cellStart + 1);
  std::string_view cell = line.substr(cellStart + 1, cellEnd - cellStart - 1);
  for (size_t open = cell.find('`'); open != std::string_view::npos; open = cell.find('`', open + 1)) {
    const size_t close = cell.find('`', open + 1);
    if (close == std::string_view::npos) break;
    words.emplace_back(cell.substr(open + 1, close - open - 1));
    // Moves on to the closing backquote, so the loop's next search starts after it and does not
    // take it for an opening one.
    open = close;
  }
  return words;
}

// Collects the items of one request. `replace` is copied into an item as it is added, so it has to
// be set first; changing it later leaves earlier items as they were.
struct Builder {
  nlohmann::json items = nlohmann::json::array();
  Range replace;
  std::set<std::string> seen;

  void add(const std::string& label, ItemKind kind, const std::string& detail, const std::string& insert,
           const std::string& documentation = "") {
    // The first item with a label wins and later ones are dropped, so callers add the better
    // described source first.
    if (!seen.insert(label).second) return;
    nlohmann::json item{{"label", label},
                        {"kind", static_cast<int>(kind)},
                        {"textEdit", {{"range", RangeJson(replace)}, {"newText", insert}}}};
    if (!detail.empty()) item["detail"] = detail;
    if (!documentation.empty()) item["documentation"] = {{"kind", "markdown"}, {"value", documentation}};
    items.push_back(std::move(item));
  }
  // A key is inserted with ": " after it, ready for its value. The first argument of
  // ReferenceCell's row lookup is the section that documents the key, so `section` must be the one
  // whose table lists it.
  void key(const std::string& k, std::string_view section) {
    add(k, ItemKind::Property, ReferenceCell(ReferenceSection(section), k, 1), k + ": ",
        ReferenceRow(ReferenceSection(section), k));
  }
};

// Step types go in before the fields of StepDef: where a key is in both, the type's title and row
// are kept and the field's item is dropped as a repeat.
void stepKeys(Builder& b) {
  for (const auto& t : schema::StepTypes()) {
    b.add(std::string(t.key), ItemKind::Keyword, std::string(t.title), std::string(t.key) + ": ",
          ReferenceRow(ReferenceSection("5.2"), t.key));
  }
  for (const auto& k : keysOf<schema::StepDef>()) b.key(k, "5");
}

// The inputs of the step's action: the short names the reference lists for
// it, with the ServiceNow input each is stored as.
void actionInputs(Builder& b, const std::string& action) {
  const auto& vocab = schema::Vocab();
  const std::string name = ActionName(action);
  // Alias keys have the form "action.input". The dot belongs to the prefix, so an action whose
  // name merely begins with this one does not match.
  const std::string prefix = name + ".";
  for (const auto& [key, stored] : vocab.inputAliases) {
    if (key.rfind(prefix, 0) != 0) continue;
    const std::string input = key.substr(prefix.size());
    // Both spellings are offered. If the alias "x.table" is stored as "table_name", action x gets
    // "table: " and "table_name: "; when the two are equal, Builder keeps the first.
    b.add(input, ItemKind::Property, "stored as " + stored, input + ": ");
    b.add(stored, ItemKind::Property, name + " input", stored + ": ");
  }
}

// Offers the keys of the record that the path leads into. The path runs from the outermost entry
// inwards, so an empty one means the top level, and a two-entry path ending in a list item is one
// element of a top-level list. A path that matches no case adds nothing.
void keysAt(Builder& b, const YamlLines& lines, const std::vector<PathStep>& path) {
  if (path.empty()) {
    for (const auto& k : keysOf<schema::FlowDef>()) b.key(k, "1");
    return;
  }
  const std::string& top = path.front().key;
  if (path.size() == 1 && top == "trigger") {
    for (const auto& k : keysOf<schema::TriggerDef>()) b.key(k, "2");
    return;
  }
  if (path.size() == 2 && path[1].item && (top == "inputs" || top == "outputs" || top == "variables")) {
    for (const auto& k : keysOf<schema::VariableDef>()) b.key(k, "3");
    return;
  }
  if (path.size() == 2 && path[1].item && top == "stages") {
    for (const auto& k : keysOf<schema::StageDef>()) b.key(k, "4");
    return;
  }
  if (IsStepItem(path)) {
    stepKeys(b);
    return;
  }
  if (IsStepInputs(path)) {
    // The last path entry is the inputs block and the one before it is the step, which is where
    // the `action` value is looked up.
    actionInputs(b, ValueIn(lines, path[path.size() - 2], "action"));
    return;
  }
  if (path.size() >= 2 && path.back().item && path[path.size() - 2].key == "else_if") {
    for (const auto& k : keysOf<schema::ElseIfDef>()) b.key(k, "5.5");
  }
}

void operators(Builder& b) {
  for (const auto& op : schema::Vocab().conditionOperators) b.add(op, ItemKind::Operator, "condition operator", op);
}

void tables(Builder& b, const InstanceNames& instance) {
  for (const auto& t : instance.tables) b.add(t, ItemKind::Value, "table on the instance", t);
}

// Offers values for `key`, using the same path shapes as keysAt. A matched place returns even when
// it has nothing for the key, so the looser tests further down apply just to places not yet
// claimed.
void valuesOf(Builder& b, const YamlLines& lines, const std::vector<PathStep>& path, std::string_view key,
              const InstanceNames& instance) {
  const auto& vocab = schema::Vocab();
  const std::string top = path.empty() ? "" : path.front().key;
  if (path.empty()) {
    for (const auto& w : quotedWords(ReferenceSection("1"), key)) b.add(w, ItemKind::EnumMember, "", w);
    return;
  }
  if (path.size() == 1 && top == "trigger") {
    if (key == "type") {
      for (const auto& [internal, name] : vocab.triggerAliasByKey) {
        b.add(name, ItemKind::EnumMember, ReferenceCell(ReferenceSection("2.1"), name, 1), name,
              ReferenceRow(ReferenceSection("2.1"), name));
      }
    } else if (key == "conditions") {
      operators(b);
    } else if (key == "table") {
      tables(b, instance);
    }
    return;
  }
  if (path.size() == 2 && path[1].item && (top == "inputs" || top == "outputs" || top == "variables")) {
    if (key == "type") {
      for (const auto& t : vocab.variableTypes) b.add(t, ItemKind::EnumMember, "field type", t);
    } else {
      for (const auto& w : quotedWords(ReferenceSection("3"), key)) b.add(w, ItemKind::EnumMember, "", w);
    }
    return;
  }
  if (IsStepItem(path)) {
    if (key == "action") {
      // Aliases come before the instance's own names, so an instance action spelt like an alias
      // keeps the alias's detail and documentation.
      for (const auto& [alias, name] : vocab.actionAliases) {
        b.add(alias, ItemKind::EnumMember, name, alias, ReferenceRow(ReferenceSection("5.3"), alias));
      }
      for (const auto& a : instance.actions) b.add(a, ItemKind::Value, "action on the instance", a);
    } else if (key == "subflow") {
      for (const auto& s : instance.subflows) b.add(s, ItemKind::Value, "subflow on the instance", s);
    } else if (key == "if") {
      operators(b);
    }
    return;
  }
  if (!path.empty() && path.back().key == "inputs") {
    if (key == "conditions" || key == "condition") {
      operators(b);
    } else if (key == "table" || key == "table_name") {
      tables(b, instance);
    }
    return;
  }
  // Catches `condition` keys in places none of the cases above claimed.
  if (key == "condition") operators(b);
  (void)lines;
}

// The data pills in scope at `line`: the trigger, the inputs, the variables,
// and the steps declared up to the end of the step the place is in.
void pills(Builder& b, const YamlLines& lines, const TextDocument& doc, size_t line, std::string_view typed) {
  const auto path = lines.PathAt(line, lines.At(line).keyColumn);
  size_t scopeEnd = line;
  for (auto it = path.rbegin(); it != path.rend(); ++it) {
    if (it->item) {
      scopeEnd = std::max(scopeEnd, lines.BlockEnd(it->line));
      break;
    }
  }
  const auto declared = Declarations(lines, doc);
  const size_t dot = typed.find('.');
  if (dot == std::string_view::npos) {
    b.add("trigger", ItemKind::Reference, "the trigger's outputs", "trigger");
    b.add("input", ItemKind::Reference, "the flow's inputs", "input");
    b.add("variable", ItemKind::Reference, "the scratch variables", "variable");
    for (const auto& d : declared) {
      if (d.name.kind == NameKind::Step && d.span.line <= scopeEnd) {
        b.add(d.name.text, ItemKind::Reference, d.detail.empty() ? "step" : d.detail, d.name.text);
      }
    }
    return;
  }
  const std::string_view first = typed.substr(0, dot);
  if (first == "trigger") {
    b.add("current", ItemKind::Reference, "the record that started the flow", "current");
    return;
  }
  const NameKind kind = first == "input" ? NameKind::Input : NameKind::Variable;
  // Any other first name, such as a step's id, gets no suggestions after the dot; the Variable
  // kind chosen above is then unused.
  if (first != "input" && first != "variable") return;
  for (const auto& d : declared) {
    if (d.name.kind == kind) b.add(d.name.text, ItemKind::Reference, d.detail, d.name.text);
  }
}

}  // namespace

nlohmann::json Complete(const TextDocument& doc, const YamlLines& lines, Position pos, PositionEncoding enc,
                        const InstanceNames& instance) {
  Builder b;
  const auto offset = doc.OffsetOf(pos, enc);
  const auto line = static_cast<size_t>(pos.line);
  // A negative line becomes a huge value in the cast to size_t, so the bound check rejects it as
  // well.
  if (!offset || line >= lines.Size()) return nlohmann::json{{"isIncomplete", false}, {"items", b.items}};
  const std::string_view text = doc.Line(line);
  // The cursor's byte column in its line, clamped to the text so the backward scans below stay
  // inside it.
  const size_t at = std::min(*offset - doc.OffsetOf(Position{pos.line, 0}, enc).value_or(0), text.size());
  size_t start = at;
  while (start > 0 && isNameChar(text[start - 1])) --start;
  // The range runs from the start of the word to the cursor; text to the right of the cursor is
  // kept.
  b.replace = Range{doc.PositionOf(*offset - (at - start), enc), doc.PositionOf(*offset, enc)};

  // A data pill: "$" then names joined by dots, the last one being typed.
  size_t pillStart = start;
  while (pillStart > 0 && (isNameChar(text[pillStart - 1]) || text[pillStart - 1] == '.')) --pillStart;
  // In "$trigger.cu" with the cursor at 11, the word starts at 9 and the pill at 1, so pills gets
  // "trigger.cu" while the edit replaces just "cu". This is tested before keys and values because
  // a pill can stand inside a value.
  if (pillStart > 0 && text[pillStart - 1] == '$') {
    pills(b, lines, doc, line, text.substr(pillStart, at - pillStart));
    return nlohmann::json{{"isIncomplete", false}, {"items", b.items}};
  }

  const YamlLine& l = lines.At(line);
  // For "type: x" at column 0, column 4 still counts as the key and column 5, right after the
  // colon, as the value.
  const bool inValue = !l.blank && !l.key.empty() && at > static_cast<size_t>(l.keyColumn) + l.key.size();
  if (inValue) {
    valuesOf(b, lines, lines.PathAt(line, l.keyColumn), l.key, instance);
  } else {
    // A key being typed: its column is where the word starts.
    keysAt(b, lines, lines.PathAt(line, static_cast<int>(start)));
  }
  return nlohmann::json{{"isIncomplete", false}, {"items", b.items}};
}

}  // namespace lsp
