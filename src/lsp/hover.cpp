/*
 * Produces the markdown shown when hovering over a YAML line. HoverAt turns the position into a
 * byte column and tries a data pill first, then the line's key, then its value. The text functions
 * combine reference rows and sections, the vocabulary's aliases and the document's own
 * declarations. They may return an empty string, which hoverOf turns into a null result, so they
 * need not report separately that there is nothing to show.
 */
#include "lsp/hover.h"

#include "lsp/names.h"
#include "lsp/places.h"
#include "lsp/protocol_json.h"
#include "lsp/reference.h"
#include "schema/step_type.h"
#include "schema/vocabulary.h"

namespace lsp {

namespace {

// The most of a reference section a hover shows.
constexpr size_t kMaxSectionLines = 40;

// Wraps the text in markdown backquotes; backquotes inside it are not escaped.
std::string code(std::string_view s) { return "`" + std::string(s) + "`"; }

std::string sectionText(std::string_view number) {
  std::string_view section = ReferenceSection(number);
  size_t at = 0;
  // Steps from newline to newline. A section with fewer than 40 of them runs into npos and is
  // returned whole; otherwise the text is cut before the 40th and an ellipsis is added.
  for (size_t n = 0; n < kMaxSectionLines && at != std::string_view::npos; ++n) {
    at = section.find('\n', at == 0 ? 0 : at + 1);
  }
  if (at == std::string_view::npos) return std::string(section);
  return std::string(section.substr(0, at)) + "\n\n…";
}

// The sections the document's keys have of their own, beyond their row.
std::string_view ownSection(const std::vector<PathStep>& path, std::string_view key) {
  // Gives a section number for sectionText, or an empty view when the key has just its table row.
  // The path is tested along with the key because the same word differs by place: `inputs` is
  // section 3 at the top level and 6.1 in a step.
  if (path.empty()) {
    if (key == "schema") return "1.1";
    if (key == "trigger") return "2";
    if (key == "inputs" || key == "outputs" || key == "variables") return "3";
    if (key == "stages") return "4";
    if (key == "steps") return "5";
    if (key == "_metadata") return "7";
    return {};
  }
  if (path.size() == 1 && path.front().key == "trigger" && key == "type") return "2.1";
  if (IsStepItem(path)) {
    if (key == "id") return "5.1";
    if (key == "inputs") return "6.1";
    if (key == "then" || key == "else_if" || key == "else") return "5.5";
    if (key == "branches") return "5.8";
    if (key == "catch") return "5.9";
  }
  return {};
}

std::string actionText(const std::string& text) {
  const auto& vocab = schema::Vocab();
  const std::string name = ActionName(text);
  std::string out = "**" + name + "**";
  // An unchanged name means that ActionName found no alias to resolve, so the text is described as
  // the exact name.
  if (name == text) {
    out += " — an action named exactly, as the instance calls it (not one of the aliases)";
  } else {
    out += " — the action " + code(text) + " stands for";
  }
  std::string inputs;
  const std::string prefix = name + ".";
  for (const auto& [key, stored] : vocab.inputAliases) {
    // Cutting off "action." leaves the short input name that the user writes, listed beside the
    // name it is stored under.
    if (key.rfind(prefix, 0) == 0) inputs += "\n- " + code(key.substr(prefix.size())) + " is stored as " + code(stored);
  }
  if (!inputs.empty()) out += "\n\nInputs written under shorter names:" + inputs;
  out += "\n\nOther inputs are stored under the name they are written with.";
  return out;
}

// Describes a key by where it stands: the path selects the reference table for its row, and
// ownSection may add a longer text. The top-level `trigger`, for example, gets its row from
// section 1 followed by section 2. Step types and step inputs return early with text of their own,
// and an unmatched place yields an empty string.
std::string keyText(const YamlLines& lines, const std::vector<PathStep>& path, std::string_view key) {
  std::string row;
  std::string_view table;
  const std::string top = path.empty() ? "" : path.front().key;
  if (path.empty()) {
    table = "1";
  } else if (path.size() == 1 && top == "trigger") {
    table = "2";
  } else if (path.size() == 2 && path[1].item && (top == "inputs" || top == "outputs" || top == "variables")) {
    table = "3";
  } else if (path.size() == 2 && path[1].item && top == "stages") {
    table = "4";
  } else if (IsStepItem(path)) {
    // Step types are tested before ordinary step fields, because their rows are in the 5.2 table
    // and not in the table of section 5.
    if (schema::FindStepType(key) != nullptr) {
      // The type's row, and the section its last cell names.
      return ReferenceRow(ReferenceSection("5.2"), key) + "\n" +
             sectionText(ReferenceCell(ReferenceSection("5.2"), key, 3));
    }
    table = "5";
  } else if (IsStepInputs(path)) {
    const std::string action = ValueIn(lines, path[path.size() - 2], "action");
    // Without an action there is no name to look up aliases by, so the answer stays general.
    if (action.empty()) return "Input " + code(key) + " of this step.";
    const std::string name = ActionName(action);
    std::string text = "Input " + code(key) + " of **" + name + "**";
    const auto alias = schema::Vocab().inputAliases.find(name + "." + std::string(key));
    text += alias == schema::Vocab().inputAliases.end() ? ", stored under that name."
                                                        : ", stored as " + code(alias->second) + ".";
    return text;
  }
  if (!table.empty()) row = ReferenceRow(ReferenceSection(table), key);
  const std::string_view own = ownSection(path, key);
  if (!own.empty()) return (row.empty() ? "" : row + "\n") + sectionText(own);
  return row;
}

// `pill` as found in `line`, whose text is `lineText`.
std::string pillText(const YamlLines& lines, const TextDocument& doc, std::string_view lineText, const Pill& pill) {
  std::string out = code(lineText.substr(pill.whole.begin, pill.whole.end - pill.whole.begin)) + " — ";
  const auto declared = Declarations(lines, doc);
  const Declaration* decl = nullptr;
  for (const auto& d : declared) {
    // The loop does not stop at a match, so with duplicate names the last declaration is the one
    // described.
    if (d.name == pill.target) decl = &d;
  }
  const auto where = [&](const Declaration& d) { return " (line " + std::to_string(d.span.line + 1) + ")"; };
  switch (pill.target.kind) {
    case NameKind::Trigger:
      if (pill.field.rfind("current.", 0) == 0) {
        // The 8 is the length of "current.", so "current.state" is described as the field "state".
        out += "the field " + code(pill.field.substr(8)) + " of the record that started the flow";
      } else if (pill.field == "current") {
        out += "the record that started the flow";
      } else {
        out += "the trigger's output " + code(pill.field);
      }
      break;
    case NameKind::Input:
      out += decl ? "the flow input " + code(pill.target.text) + (decl->detail.empty() ? "" : ", " + decl->detail) +
                        where(*decl)
                  : "no input " + code(pill.target.text) + " is declared under `inputs`";
      break;
    case NameKind::Variable:
      out += decl ? "the scratch variable " + code(pill.target.text) +
                        (decl->detail.empty() ? "" : ", " + decl->detail) + where(*decl)
                  : "no variable " + code(pill.target.text) + " is declared under `variables`";
      break;
    case NameKind::Step:
      // An undeclared step is reported as such and ends the case here, before `decl` is
      // dereferenced below.
      if (!decl) {
        out += "no step has the id " + code(pill.target.text);
        break;
      }
      // A pill with no field stands for the step itself; otherwise the field names one of its
      // outputs.
      out += (pill.field.empty() ? "the step " : "the output " + code(pill.field) + " of the step ") +
             code(pill.target.text);
      if (!decl->detail.empty()) out += ", " + decl->detail;
      out += where(*decl);
      break;
  }
  return out;
}

// Empty markdown becomes a JSON null, so callers can pass on the result of a failed lookup
// unchecked.
nlohmann::json hoverOf(const std::string& markdown, const Range& range) {
  if (markdown.empty()) return nullptr;
  return nlohmann::json{{"contents", {{"kind", "markdown"}, {"value", markdown}}}, {"range", RangeJson(range)}};
}

}  // namespace

nlohmann::json HoverAt(const TextDocument& doc, const YamlLines& lines, Position pos, PositionEncoding enc) {
  const auto offset = doc.OffsetOf(pos, enc);
  const auto line = static_cast<size_t>(pos.line);
  if (!offset || line >= lines.Size()) return nullptr;
  const size_t lineStart = *doc.OffsetOf(Position{pos.line, 0}, enc);
  const size_t at = *offset - lineStart;
  // Turns byte columns of this line into a document range in the client's encoding.
  const auto span = [&](size_t begin, size_t end) {
    return Range{doc.PositionOf(lineStart + begin, enc), doc.PositionOf(lineStart + end, enc)};
  };
  // The line is wrapped in a document of its own so that the pill offsets count from the line's
  // start and can be compared with `at`.
  TextDocument one(std::string(doc.Line(line)), 0);
  for (const Pill& p : FindPills(one)) {
    // Both ends are included, so a cursor right behind the last character still hits. Where two
    // pills touch, the earlier one wins.
    if (p.whole.begin <= at && at <= p.whole.end)
      return hoverOf(pillText(lines, doc, one.Text(), p), span(p.whole.begin, p.whole.end));
  }
  const YamlLine& l = lines.At(line);
  if (l.blank) return nullptr;
  const auto keyBegin = static_cast<size_t>(l.keyColumn);
  if (!l.key.empty() && at >= keyBegin && at <= keyBegin + l.key.size()) {
    return hoverOf(keyText(lines, lines.PathAt(line, l.keyColumn), l.key), span(keyBegin, keyBegin + l.key.size()));
  }
  const auto valueBegin = static_cast<size_t>(l.valueColumn);
  if (!l.key.empty() && !l.value.empty() && at >= valueBegin && at <= valueBegin + l.value.size()) {
    const auto path = lines.PathAt(line, l.keyColumn);
    std::string value(l.value);
    // Removes one pair of matching quotes for the lookup: "log" with its quotes has 5 characters,
    // and the 3 in the middle are kept. The highlighted range still uses the length of `l.value`,
    // quotes included.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
      value = value.substr(1, value.size() - 2);
    }
    if (l.key == "action" && IsStepItem(path))
      return hoverOf(actionText(value), span(valueBegin, valueBegin + l.value.size()));
    // Values other than a step's action and the trigger's type have no hover and fall through to
    // null.
    if (l.key == "type" && path.size() == 1 && path.front().key == "trigger") {
      return hoverOf(ReferenceRow(ReferenceSection("2.1"), value), span(valueBegin, valueBegin + l.value.size()));
    }
  }
  return nullptr;
}

}  // namespace lsp
