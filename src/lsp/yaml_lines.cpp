#include "lsp/yaml_lines.h"

namespace lsp {

namespace {

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// The value without a trailing comment (" #..." outside quotes).
std::string_view withoutComment(std::string_view s) {
  char quote = 0;
  for (size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (quote != 0) {
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      if (i == 0 || s[i - 1] == ' ') quote = c;
    } else if (c == '#' && (i == 0 || s[i - 1] == ' ' || s[i - 1] == '\t')) {
      return s.substr(0, i);
    }
  }
  return s;
}

// The length of a plain or quoted key ending in ":" followed by a space or
// the line's end; 0 when `s` does not start with one.
size_t keyLength(std::string_view s) {
  if (s.empty() || s[0] == '#' || s[0] == '{' || s[0] == '[' || s[0] == '|' || s[0] == '>') return 0;
  if (s[0] == '"' || s[0] == '\'') {
    const size_t close = s.find(s[0], 1);
    if (close == std::string_view::npos || close + 1 >= s.size() || s[close + 1] != ':') return 0;
    if (close + 2 < s.size() && s[close + 2] != ' ') return 0;
    return close + 1;
  }
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == ':' && (i + 1 == s.size() || s[i + 1] == ' ' || s[i + 1] == '\t')) return i;
    if (s[i] == ' ' && i + 1 < s.size() && s[i + 1] == '#') return 0;
  }
  return 0;
}

YamlLine scan(std::string_view text) {
  YamlLine l;
  size_t i = 0;
  while (i < text.size() && text[i] == ' ') ++i;
  l.indent = static_cast<int>(i);
  std::string_view rest = text.substr(i);
  if (trimmed(rest).empty() || rest[0] == '#') return l;
  if (rest == "---" || rest == "...") return l;
  l.blank = false;
  // "- " (or a lone "-") opens a list item; nested items ("- - x") count as one.
  while (!rest.empty() && rest[0] == '-' && (rest.size() == 1 || rest[1] == ' ')) {
    if (l.dash < 0) l.dash = static_cast<int>(i);
    size_t skip = 1;
    while (skip < rest.size() && rest[skip] == ' ') ++skip;
    i += skip;
    rest.remove_prefix(skip);
  }
  l.keyColumn = static_cast<int>(i);
  if (const size_t n = keyLength(rest); n > 0) {
    std::string_view key = rest.substr(0, n);
    if (key.size() >= 2 && (key.front() == '"' || key.front() == '\'')) key = key.substr(1, key.size() - 2);
    l.key = key;
    size_t v = n + 1;
    while (v < rest.size() && (rest[v] == ' ' || rest[v] == '\t')) ++v;
    l.valueColumn = static_cast<int>(i + v);
    l.value = trimmed(withoutComment(rest.substr(std::min(v, rest.size()))));
  } else {
    l.valueColumn = static_cast<int>(i);
    l.value = trimmed(withoutComment(rest));
  }
  return l;
}

bool opensBlockScalar(std::string_view value) { return !value.empty() && (value[0] == '|' || value[0] == '>'); }

}  // namespace

YamlLines::YamlLines(const TextDocument& doc) {
  lines_.reserve(doc.LineCount());
  int scalarIndent = -1;  // lines indented deeper than this are a block scalar's text
  for (size_t n = 0; n < doc.LineCount(); ++n) {
    const std::string_view text = doc.Line(n);
    YamlLine l = scan(text);
    if (scalarIndent >= 0) {
      if (l.blank || l.indent > scalarIndent) {
        YamlLine text;
        text.indent = l.indent;
        lines_.push_back(text);
        continue;
      }
      scalarIndent = -1;
    }
    if (!l.blank && opensBlockScalar(l.value)) scalarIndent = l.dash >= 0 && l.key.empty() ? l.dash : l.keyColumn;
    lines_.push_back(l);
  }
}

std::vector<PathStep> YamlLines::PathAt(size_t line, int column) const {
  std::vector<PathStep> path;
  int target = column;
  // Whether `target` is the column of an item's dash, under which the list's
  // own key may stand at the same column ("steps:" then "- action: x").
  bool underItem = false;
  const auto enterItem = [&](size_t j) {
    path.push_back(PathStep{"", j, true});
    target = lines_[j].dash;
    underItem = true;
  };
  if (line < lines_.size() && !lines_[line].blank && lines_[line].dash >= 0 && lines_[line].dash < column &&
      lines_[line].keyColumn <= column) {
    enterItem(line);  // the place is inside the item this very line opens
  }
  for (size_t j = std::min(line, lines_.size()); j-- > 0 && (target > 0 || underItem);) {
    const YamlLine& l = lines_[j];
    if (l.blank) continue;
    const bool opensBlock = !l.key.empty() && l.value.empty();
    if (opensBlock && (l.keyColumn < target || (underItem && l.keyColumn == target))) {
      path.push_back(PathStep{std::string(l.key), j, false});
      target = l.keyColumn;
      underItem = false;
      if (l.dash >= 0 && l.dash < target) enterItem(j);  // "- then:" opens an item and a block
    } else if (l.dash >= 0 && l.dash < target && l.keyColumn >= target) {
      enterItem(j);
    } else if (l.keyColumn < target || (underItem && l.keyColumn <= target)) {
      break;  // a line that holds no block ends the search: the text is not laid out as expected
    }
  }
  return std::vector<PathStep>(path.rbegin(), path.rend());
}

std::vector<const YamlLine*> YamlLines::Siblings(size_t line, int column) const {
  std::vector<const YamlLine*> out;
  if (line >= lines_.size()) return out;
  // Back to the mapping's first line: a line less indented ends it, and a
  // dash at a smaller column starts it.
  size_t first = line;
  for (size_t j = line + 1; j-- > 0;) {
    const YamlLine& l = lines_[j];
    if (l.blank) continue;
    if (l.keyColumn == column) {
      first = j;
      if (l.dash >= 0 && l.dash < column) break;
      continue;
    }
    if (l.keyColumn < column) break;
  }
  for (size_t j = first; j < lines_.size(); ++j) {
    const YamlLine& l = lines_[j];
    if (l.blank) continue;
    if (j > first && (l.keyColumn < column || (l.dash >= 0 && l.dash < column && l.keyColumn == column))) break;
    if (l.keyColumn == column) out.push_back(&l);
  }
  return out;
}

size_t YamlLines::BlockEnd(size_t line) const {
  if (line >= lines_.size()) return line;
  const YamlLine& start = lines_[line];
  const int own = start.dash >= 0 ? start.dash : start.keyColumn;
  size_t last = line;
  for (size_t j = line + 1; j < lines_.size(); ++j) {
    const YamlLine& l = lines_[j];
    if (l.blank) continue;
    const int at = l.dash >= 0 ? l.dash : l.keyColumn;
    if (at <= own) break;
    last = j;
  }
  return last;
}

}  // namespace lsp
