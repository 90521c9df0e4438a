/*
 * Builds the nested outline an editor shows for a flow definition. DocumentSymbols lists the
 * records in a fixed order, and the Symbols helper turns each one's source position into protocol
 * ranges, using the YAML line structure to find where the record ends. Steps recurse through their
 * blocks, so the outline is as deep as the definition. The definition must have been parsed from
 * the same text that the document and its lines hold, or the ranges will be wrong.
 */
#include "lsp/symbols.h"

#include "editor/outline.h"
#include "lsp/protocol_json.h"

namespace lsp {

namespace {

// The protocol's SymbolKind values used here.
enum class SymbolKind { Namespace = 3, Field = 8, Function = 12, Variable = 13, Event = 24, Operator = 25 };

// Holds references only, so it must not outlive the call that made it.
struct Symbols {
  const TextDocument& doc;
  const YamlLines& lines;
  PositionEncoding enc;

  // A record's symbol: from where it starts to the end of what it holds.
  nlohmann::json symbol(const std::string& name, const std::string& detail, SymbolKind kind,
                        const schema::SourcePos& pos) const {
    const Position start = doc.PositionOfColumn(pos.line, pos.column, enc);
    const auto line = static_cast<size_t>(start.line);
    const size_t last = lines.BlockEnd(line);
    const Position end{static_cast<int64_t>(last), Width(doc.Line(last), enc)};
    // The protocol wants the selection inside the full range, so it covers just the record's first
    // line, from its start to the line's end.
    const Position selectionEnd{start.line, Width(doc.Line(line), enc)};
    // The protocol does not allow an empty symbol name.
    nlohmann::json s{{"name", name.empty() ? "(unnamed)" : name},
                     {"kind", static_cast<int>(kind)},
                     {"range", RangeJson(Range{start, end})},
                     {"selectionRange", RangeJson(Range{start, selectionEnd})}};
    if (!detail.empty()) s["detail"] = detail;
    return s;
  }

  nlohmann::json steps(const std::vector<schema::StepDef>& list) const {
    nlohmann::json out = nlohmann::json::array();
    for (const auto& step : list) {
      const editor::StepLabel label = editor::LabelOf(step);
      std::string detail = label.detail;
      // The ID comes first: "s1" with the detail "Table" gives "s1 · Table", and without a detail
      // just "s1".
      if (!step.ID.empty()) detail = step.ID + (detail.empty() ? "" : " · " + detail);
      nlohmann::json s =
          symbol(label.title, detail,
                 step.Type == schema::StepType::Action || step.Type == schema::StepType::Subflow ? SymbolKind::Function
                                                                                                 : SymbolKind::Operator,
                 step.pos);
      nlohmann::json children = nlohmann::json::array();
      for (const auto& block : editor::BlocksOf(step)) {
        // An empty block has no first step to take a position from, and front() on it would be
        // undefined.
        if (block.steps->empty()) continue;
        nlohmann::json b = symbol(block.label, "", SymbolKind::Namespace, block.steps->front().pos);
        // symbol() ended the range with the block's first step; it is stretched to the end of the
        // enclosing step so that the block's later steps fall inside their parent.
        b["range"]["end"] = s["range"]["end"];
        b["children"] = steps(*block.steps);
        children.push_back(std::move(b));
      }
      if (!children.empty()) s["children"] = std::move(children);
      out.push_back(std::move(s));
    }
    return out;
  }

  // The detail joins the kind and the type, such as "input: string", or is just "input" when no
  // type is given.
  void variables(nlohmann::json& out, const std::vector<schema::VariableDef>& list, const char* what) const {
    for (const auto& v : list)
      out.push_back(
          symbol(v.Name, std::string(what) + (v.Type.empty() ? "" : ": " + v.Type), SymbolKind::Variable, v.pos));
  }
};

}  // namespace

nlohmann::json DocumentSymbols(const schema::FlowDef& def, const TextDocument& doc, const YamlLines& lines,
                               PositionEncoding enc) {
  const Symbols s{doc, lines, enc};
  nlohmann::json out = nlohmann::json::array();
  if (def.Trigger) {
    out.push_back(s.symbol("Trigger: " + def.Trigger->Type, def.Trigger->Table, SymbolKind::Event, def.Trigger->pos));
  }
  s.variables(out, def.Inputs, "input");
  s.variables(out, def.Outputs, "output");
  s.variables(out, def.Variables, "variable");
  for (const auto& stage : def.Stages) out.push_back(s.symbol(stage.Label, "stage", SymbolKind::Field, stage.pos));
  for (auto& step : s.steps(def.Steps)) out.push_back(std::move(step));
  return out;
}

}  // namespace lsp
