/*
 * Answers the navigation and rename requests by turning the client's position into a name, and the
 * spans of that name into ranges. The way in is nameAt, and locationOf and rangeOf are the way
 * out. Spans count bytes within a line while positions count in the client's encoding, so both
 * directions convert through the document. Names are looked up in the given document alone, hence
 * the one `uri` in the answers.
 */
#include "lsp/navigation.h"

#include "lsp/names.h"
#include "lsp/protocol_json.h"
#include "schema/vocabulary.h"

namespace lsp {

namespace {

Range rangeOf(const TextDocument& doc, const NameSpan& span, PositionEncoding enc) {
  // PositionOf takes an offset from the start of the document, so the line's own start is added to
  // both ends of the span.
  const size_t start = doc.OffsetOf(Position{static_cast<int64_t>(span.line), 0}, enc).value_or(0);
  return Range{doc.PositionOf(start + span.begin, enc), doc.PositionOf(start + span.end, enc)};
}

nlohmann::json locationOf(const std::string& uri, const TextDocument& doc, const NameSpan& span, PositionEncoding enc) {
  return nlohmann::json{{"uri", uri}, {"range", RangeJson(rangeOf(doc, span, enc))}};
}

std::optional<NameAt> nameAt(const TextDocument& doc, const YamlLines& lines, Position pos, PositionEncoding enc) {
  const auto offset = doc.OffsetOf(pos, enc);
  if (!offset) return std::nullopt;
  const size_t lineStart = doc.OffsetOf(Position{pos.line, 0}, enc).value_or(0);
  // The reverse of rangeOf: taking away the line's start leaves the byte offset within the line
  // that FindNameAt expects.
  return FindNameAt(lines, doc, static_cast<size_t>(pos.line), *offset - lineStart);
}

}  // namespace

nlohmann::json DefinitionAt(const std::string& uri, const TextDocument& doc, const YamlLines& lines, Position pos,
                            PositionEncoding enc) {
  const auto at = nameAt(doc, lines, pos, enc);
  if (!at) return nullptr;
  const auto decl = FindDeclaration(lines, doc, at->name);
  if (!decl) return nullptr;
  return locationOf(uri, doc, *decl, enc);
}

nlohmann::json ReferencesAt(const std::string& uri, const TextDocument& doc, const YamlLines& lines, Position pos,
                            PositionEncoding enc, bool withDeclaration) {
  const auto at = nameAt(doc, lines, pos, enc);
  if (!at) return nullptr;
  // Occurrences do not say which of them is the declaration, so it is found again and matched by
  // line and start. A name that is used but not declared has none, and all its uses are listed.
  const auto decl = FindDeclaration(lines, doc, at->name);
  nlohmann::json out = nlohmann::json::array();
  for (const auto& span : FindOccurrences(lines, doc, at->name)) {
    const bool isDecl = decl && span.line == decl->line && span.begin == decl->begin;
    if (isDecl && !withDeclaration) continue;
    out.push_back(locationOf(uri, doc, span, enc));
  }
  return out;
}

nlohmann::json PrepareRenameAt(const TextDocument& doc, const YamlLines& lines, Position pos, PositionEncoding enc) {
  const auto at = nameAt(doc, lines, pos, enc);
  // The trigger can be looked up, but its word is part of the language and not a name the document
  // chose.
  if (!at || at->name.kind == NameKind::Trigger) return nullptr;
  return nlohmann::json{{"range", RangeJson(rangeOf(doc, at->span, enc))}, {"placeholder", at->name.text}};
}

// A refusal sets `error` and returns null; on success `error` is left as it was passed in. The
// checks come before any edit is built, so the answer is the full set of edits or none.
nlohmann::json RenameAt(const std::string& uri, const TextDocument& doc, const YamlLines& lines, Position pos,
                        PositionEncoding enc, const std::string& newName, std::string& error) {
  const auto at = nameAt(doc, lines, pos, enc);
  if (!at || at->name.kind == NameKind::Trigger) {
    error = "nothing to rename here: place the cursor on a step id, an input or variable name, or a data pill";
    return nullptr;
  }
  if (!schema::MatchesNamePattern(newName)) {
    error = "\"" + newName + "\" is not a name: a lower-case letter, then lower-case letters, digits and _";
    return nullptr;
  }
  for (const auto& d : Declarations(lines, doc)) {
    // Names clash within one kind only: a step and an input may share a name, as their pills
    // differ ("$x" and "$input.x"). Lines count from 0 here and from 1 in the message.
    if (d.name.kind == at->name.kind && d.name.text == newName) {
      error = "\"" + newName + "\" is taken (line " + std::to_string(d.span.line + 1) + ")";
      return nullptr;
    }
  }
  nlohmann::json edits = nlohmann::json::array();
  for (const auto& span : FindOccurrences(lines, doc, at->name)) {
    // The span holds just the name, so renaming "find" to "lookup" turns "$find.record" into
    // "$lookup.record".
    edits.push_back({{"range", RangeJson(rangeOf(doc, span, enc))}, {"newText", newName}});
  }
  return nlohmann::json{{"changes", {{uri, std::move(edits)}}}};
}

}  // namespace lsp
