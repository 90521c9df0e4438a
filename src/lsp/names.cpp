/*
 * Finds where steps, inputs, variables and the trigger are declared and used. Pills are read from
 * the raw text of the lines, while declarations come from the keys, values and paths of YamlLines.
 * FindNameAt turns a place into a Name, and FindDeclaration and FindOccurrences turn a Name into
 * the spans that write it. Line numbers of one source index the other, so `doc` and `lines` must
 * describe the same text.
 */
#include "lsp/names.h"

namespace lsp {

namespace {

bool isNameStart(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool isNameChar(char c) { return isNameStart(c) || (c >= '0' && c <= '9'); }

// The value of a line without its quotes, and where it starts in the line.
std::string_view unquoted(const YamlLine& l, size_t& begin) {
  std::string_view v = l.value;
  begin = static_cast<size_t>(l.valueColumn);
  // The size test keeps a lone quote from serving as both ends. With the value "find" in double
  // quotes at column 6, the result is find and `begin` is 7. Escapes are not undone, so the result
  // has the same length as the bytes in the line and can be used to build a span.
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
    v = v.substr(1, v.size() - 2);
    ++begin;
  }
  return v;
}

// Whether the entry `line` belongs to is one of the top-level list `list`.
bool inTopLevelList(const YamlLines& lines, size_t line, int column, std::string_view list) {
  const auto path = lines.PathAt(line, column);
  // Exactly two steps, the list's key and the item: a "name" nested deeper inside an entry has a
  // longer path and does not count.
  return path.size() == 2 && path[0].key == list && path[1].item;
}

bool isStepIdLine(const YamlLines& lines, size_t line) {
  const YamlLine& l = lines.At(line);
  if (l.key != "id") return false;
  const auto path = lines.PathAt(line, l.keyColumn);
  // No depth is asked for, so steps inside blocks count as well as top-level ones. Items under
  // "stages" and "_metadata" may have an "id" too, but that does not name a step.
  return !path.empty() && path.front().key != "_metadata" && path.front().key != "stages" && path.back().item;
}

// The list a declaration of `kind` stands in, for inputs and variables.
std::string_view listOf(NameKind kind) { return kind == NameKind::Input ? "inputs" : "variables"; }

}  // namespace

std::vector<Pill> FindPills(const TextDocument& doc) {
  std::vector<Pill> pills;
  for (size_t n = 0; n < doc.LineCount(); ++n) {
    const std::string_view text = doc.Line(n);
    for (size_t i = text.find('$'); i != std::string_view::npos; i = text.find('$', i + 1)) {
      // A "$" with no letter or "_" after it starts no pill: "$5" is passed over, and in "$$find"
      // the second "$" starts one.
      if (i + 1 >= text.size() || !isNameStart(text[i + 1])) continue;
      // The parts: names joined by dots.
      std::vector<std::pair<size_t, size_t>> parts;
      size_t at = i + 1;
      while (at < text.size() && isNameStart(text[at])) {
        const size_t begin = at;
        while (at < text.size() && isNameChar(text[at])) ++at;
        parts.emplace_back(begin, at);
        // The dot is taken only when a name character follows, so in "$find.record." the last dot
        // stays outside the pill. A part that starts with a digit ends the loop above: "$find.0"
        // gives just "find".
        if (at + 1 < text.size() && text[at] == '.' && isNameChar(text[at + 1])) {
          ++at;
        } else {
          break;
        }
      }
      Pill p;
      p.whole = NameSpan{n, i, parts.back().second};
      const std::string first(text.substr(parts[0].first, parts[0].second - parts[0].first));
      size_t fieldFrom = 1;
      if (first == "trigger") {
        p.target = Name{NameKind::Trigger, ""};
        // The span covers the word "trigger", although the target's text is empty.
        p.name = NameSpan{n, parts[0].first, parts[0].second};
      } else if ((first == "input" || first == "variable") && parts.size() >= 2) {
        // Here the second part is the name: "$input.caller.email" names the input "caller" with
        // the field "email". A bare "$input" has no second part and is taken as a step with the id
        // "input".
        p.target = Name{first == "input" ? NameKind::Input : NameKind::Variable,
                        std::string(text.substr(parts[1].first, parts[1].second - parts[1].first))};
        p.name = NameSpan{n, parts[1].first, parts[1].second};
        fieldFrom = 2;
      } else {
        p.target = Name{NameKind::Step, first};
        p.name = NameSpan{n, parts[0].first, parts[0].second};
      }
      if (fieldFrom < parts.size()) {
        // One cut from the start of the first field part to the end of the last keeps the dots
        // between them, as in "current.number".
        p.field = std::string(text.substr(parts[fieldFrom].first, parts.back().second - parts[fieldFrom].first));
      }
      pills.push_back(std::move(p));
      // The loop searches on from i + 1, so this resumes right after the pill, and a pill that
      // follows without a gap is still found.
      i = parts.back().second - 1;
    }
  }
  return pills;
}

// The first match in document order wins when a name is declared twice. The span leaves out the
// quotes, so it can be replaced without touching them.
std::optional<NameSpan> FindDeclaration(const YamlLines& lines, const TextDocument& doc, const Name& name) {
  (void)doc;
  for (size_t n = 0; n < lines.Size(); ++n) {
    const YamlLine& l = lines.At(n);
    if (l.blank) continue;
    switch (name.kind) {
      case NameKind::Trigger:
        if (l.key == "trigger" && l.keyColumn == 0) {
          return NameSpan{n, static_cast<size_t>(l.keyColumn), static_cast<size_t>(l.keyColumn) + l.key.size()};
        }
        break;
      case NameKind::Step:
        if (l.key == "id" && isStepIdLine(lines, n)) {
          size_t begin = 0;
          if (unquoted(l, begin) == name.text) return NameSpan{n, begin, begin + name.text.size()};
        }
        break;
      case NameKind::Input:
      case NameKind::Variable:
        if (l.key == "name") {
          size_t begin = 0;
          if (unquoted(l, begin) == name.text && inTopLevelList(lines, n, l.keyColumn, listOf(name.kind))) {
            return NameSpan{n, begin, begin + name.text.size()};
          }
        }
        break;
    }
  }
  return std::nullopt;
}

// Tries a pill first and then a declaration's value, so a pill written inside a declaring value is
// the one answered. Ends are inclusive: a place just after the last character still belongs to the
// name, as when the cursor stands behind a word.
std::optional<NameAt> FindNameAt(const YamlLines& lines, const TextDocument& doc, size_t line, size_t offset) {
  if (line >= lines.Size()) return std::nullopt;
  const std::string_view text = doc.Line(line);
  // A pill under the place: look back for its "$" on this line (the place
  // may be on the "$" itself).
  for (size_t i = std::min(offset + 1, text.size()); i-- > 0;) {
    const char c = text[i];
    if (c == '$') {
      TextDocument one(std::string(text), 0);
      for (const Pill& p : FindPills(one)) {
        // A place in a field counts as the pill's target: with "$find.record" starting at byte 10,
        // offset 18 lies in "record", but the answer is the step "find" at bytes 11 to 15.
        if (p.whole.begin == i && offset <= p.whole.end) {
          return NameAt{p.target, NameSpan{line, p.name.begin, p.name.end}};
        }
      }
      break;
    }
    // The character at `offset` itself may be anything, since a place just behind a pill sits on
    // the quote or space after it. Farther back, a character that cannot be in a pill ends the
    // search.
    if (!isNameChar(c) && c != '.' && i != offset) break;
  }
  const YamlLine& l = lines.At(line);
  if (l.blank || offset < static_cast<size_t>(l.valueColumn)) return std::nullopt;
  size_t begin = 0;
  const std::string_view value = unquoted(l, begin);
  // An opening quote is at or after the value's column, so a place on it passes both tests and
  // answers the name inside.
  if (value.empty() || offset > begin + value.size()) return std::nullopt;
  const NameSpan span{line, begin, begin + value.size()};
  if (l.key == "id" && isStepIdLine(lines, line)) return NameAt{Name{NameKind::Step, std::string(value)}, span};
  if (l.key == "name") {
    for (const NameKind kind : {NameKind::Input, NameKind::Variable}) {
      if (inTopLevelList(lines, line, l.keyColumn, listOf(kind))) return NameAt{Name{kind, std::string(value)}, span};
    }
  }
  return std::nullopt;
}

std::vector<NameSpan> FindOccurrences(const YamlLines& lines, const TextDocument& doc, const Name& name) {
  std::vector<NameSpan> out;
  if (auto decl = FindDeclaration(lines, doc, name)) out.push_back(*decl);
  for (const Pill& p : FindPills(doc)) {
    // The trigger's pills are left out, which leaves its key as the one occurrence.
    if (p.target == name && name.kind != NameKind::Trigger) out.push_back(p.name);
  }
  if (name.kind != NameKind::Step) return out;
  // Stages list their steps by order number or id: "steps: [find, 2]" or one per line.
  for (size_t n = 0; n < lines.Size(); ++n) {
    const YamlLine& l = lines.At(n);
    if (l.blank) continue;
    const bool bare = l.key.empty() && l.dash >= 0;  // "- find": an item of a block list
    // An item without a key has no key column, so its path is asked for at the dash.
    const auto path = lines.PathAt(n, bare ? l.dash : l.keyColumn);
    if (path.empty() || path.front().key != "stages") continue;
    const std::string_view text = doc.Line(n);
    const bool flowList = l.key == "steps" && !l.value.empty() && l.value.front() == '[';
    const bool blockItem = bare && path.back().key == "steps";
    if (!flowList && !blockItem) continue;
    // Searches the raw line and takes whole words: for "find" in "steps: [find, find_2]" the match
    // at byte 8 counts, while the one at byte 14 is dropped because "_" follows it.
    for (size_t i = static_cast<size_t>(l.valueColumn); i + name.text.size() <= text.size(); ++i) {
      if (text.compare(i, name.text.size(), name.text) != 0) continue;
      const bool before = i == 0 || !isNameChar(text[i - 1]);
      const bool after = i + name.text.size() == text.size() || !isNameChar(text[i + name.text.size()]);
      if (before && after) out.push_back(NameSpan{n, i, i + name.text.size()});
    }
  }
  return out;
}

// Applies the same tests as FindDeclaration but keeps all the matches, so a name declared twice is
// listed twice.
std::vector<Declaration> Declarations(const YamlLines& lines, const TextDocument& doc) {
  (void)doc;
  std::vector<Declaration> out;
  for (size_t n = 0; n < lines.Size(); ++n) {
    const YamlLine& l = lines.At(n);
    if (l.blank || (l.key != "id" && l.key != "name")) continue;
    size_t begin = 0;
    const std::string_view value = unquoted(l, begin);
    if (value.empty()) continue;
    std::optional<NameKind> kind;
    if (l.key == "id" && isStepIdLine(lines, n)) {
      kind = NameKind::Step;
    } else if (l.key == "name") {
      for (const NameKind k : {NameKind::Input, NameKind::Variable}) {
        if (inTopLevelList(lines, n, l.keyColumn, listOf(k))) kind = k;
      }
    }
    // Reached without a kind by a "name" outside the two top-level lists, such as a step's own
    // name, and by an "id" that is not a step's.
    if (!kind) continue;
    // Its description: the step's type key and text, or the entry's type.
    std::string detail;
    for (const YamlLine* sibling : lines.Siblings(n, l.keyColumn)) {
      // The first sibling with a value that is not one of these common keys gives the text, so
      // "action: Look Up Record" is shown as it stands. A type key whose value is empty is passed
      // over.
      if (*kind == NameKind::Step && sibling->key != "id" && sibling->key != "name" && sibling->key != "inputs" &&
          sibling->key != "comment" && sibling->key != "uuid" && !sibling->value.empty() && detail.empty()) {
        detail = std::string(sibling->key) + ": " + std::string(sibling->value);
      }
      if (*kind != NameKind::Step && sibling->key == "type") detail = std::string(sibling->value);
    }
    out.push_back(Declaration{Name{*kind, std::string(value)}, NameSpan{n, begin, begin + value.size()}, detail});
  }
  return out;
}

}  // namespace lsp
