/*
 * Converts positions, ranges and diagnostics to and from the protocol's JSON, the larger forms
 * built from the smaller.
 */
#include "lsp/protocol_json.h"

#include "lsp/json_rpc.h"

namespace lsp {

nlohmann::json PositionJson(const Position& pos) {
  return nlohmann::json{{"line", pos.line}, {"character", pos.character}};
}

nlohmann::json RangeJson(const Range& range) {
  return nlohmann::json{{"start", PositionJson(range.start)}, {"end", PositionJson(range.end)}};
}

Position PositionFrom(const nlohmann::json& value) {
  return Position{IntMember(value, "line"), IntMember(value, "character")};
}

Range RangeFrom(const nlohmann::json& value) {
  // Braces evaluate in order, so when both members are missing the error names "start".
  return Range{PositionFrom(MemberOf(value, "start")), PositionFrom(MemberOf(value, "end"))};
}

nlohmann::json DiagnosticJson(const Diagnostic& d) {
  nlohmann::json out{{"range", RangeJson(d.range)},
                     {"severity", static_cast<int>(d.severity)},
                     {"code", std::string(schema::InfoOf(d.kind).code)},
                     {"source", "tavrine"},
                     {"message", d.suggestion.empty() ? d.message : d.message + "\n" + d.suggestion}};
  // Holds the suggestion alone, so a reader need not split it off the message; without a
  // suggestion there is no "data" member.
  if (!d.suggestion.empty()) out["data"] = nlohmann::json{{"suggestion", d.suggestion}};
  return out;
}

}  // namespace lsp
