/*
 * Looks things up in the compiled-in reference by scanning its Markdown text on each call. A
 * section is found by the number in its heading, and a table row by the word in its first cell.
 * Sections and headings are returned as views into the reference text, while rows and cells are
 * returned as copies.
 */
#include "lsp/reference.h"

#include <vector>

namespace lsp {

namespace {

// The lines are views into `text`. A final newline adds no empty line: "a\nb\n" gives two.
std::vector<std::string_view> linesOf(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const size_t end = text.find('\n');
    lines.push_back(text.substr(0, end));
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// The text of a heading line after its "#" marks and space.
std::string_view headingText(std::string_view line) {
  size_t i = 0;
  while (i < line.size() && line[i] == '#') ++i;
  // Marks with no space after them make no heading, and an empty result is how callers tell an
  // ordinary line.
  if (i == 0 || i >= line.size() || line[i] != ' ') return {};
  return line.substr(i + 1);
}

// Where the section numbered `number` starts and ends in the reference.
std::string_view findSection(std::string_view number) {
  const std::string_view text = ReferenceText();
  size_t start = std::string_view::npos;
  size_t at = 0;
  while (at < text.size()) {
    size_t end = text.find('\n', at);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view heading = headingText(text.substr(at, end - at));
    if (!heading.empty()) {
      // Once the section has started, the next heading of any depth ends it, so section "5" stops
      // before "5.1".
      if (start != std::string_view::npos) return text.substr(start, at - start);
      // The space after the number is required so that "5.3" does not match a heading numbered
      // "5.30".
      if (heading.size() > number.size() && heading.substr(0, number.size()) == number &&
          heading[number.size()] == ' ') {
        start = at;
      }
    }
    at = end + 1;
  }
  // The last section has no heading after it and runs to the end of the text.
  return start == std::string_view::npos ? std::string_view{} : text.substr(start);
}

std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '`')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '`')) s.remove_suffix(1);
  return s;
}

std::vector<std::string_view> cellsOf(std::string_view row) {
  std::vector<std::string_view> cells;
  // The leading bar is dropped so that cell 0 is the first real one. The closing bar leaves
  // nothing behind it and so adds no empty cell: "| `a` | b |" gives "a" and "b".
  if (!row.empty() && row.front() == '|') row.remove_prefix(1);
  while (!row.empty()) {
    const size_t bar = row.find('|');
    cells.push_back(trim(row.substr(0, bar)));
    if (bar == std::string_view::npos) break;
    row.remove_prefix(bar + 1);
  }
  return cells;
}

// The index of the row naming `word` among `lines`, and of its table's first line.
bool findRow(const std::vector<std::string_view>& lines, std::string_view word, size_t& row, size_t& head) {
  // The bars and backquotes are part of the match, so "log" does not find a row for "log_message".
  const std::string cell = "| `" + std::string(word) + "` |";
  for (size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].substr(0, cell.size()) != cell) continue;
    // Goes back over the lines that start with a bar, to the top of the table this row is in.
    size_t first = i;
    while (first > 0 && !lines[first - 1].empty() && lines[first - 1].front() == '|') --first;
    row = i;
    head = first;
    return true;
  }
  return false;
}

}  // namespace

std::string_view ReferenceSection(std::string_view number) { return findSection(number); }

std::string_view ReferenceHeading(std::string_view number) {
  const std::string_view section = findSection(number);
  // For an unknown number the section is empty, and so is the heading.
  return headingText(section.substr(0, section.find('\n')));
}

std::string ReferenceRow(std::string_view section, std::string_view word) {
  const auto lines = linesOf(section);
  size_t row = 0, head = 0;
  if (!findRow(lines, word, row, head)) return {};
  std::string out;
  for (size_t i = head; i < head + 2 && i < row; ++i) out += std::string(lines[i]) + "\n";
  out += std::string(lines[row]) + "\n";
  return out;
}

std::string ReferenceCell(std::string_view section, std::string_view word, size_t column) {
  const auto lines = linesOf(section);
  size_t row = 0, head = 0;
  if (!findRow(lines, word, row, head)) return {};
  const auto cells = cellsOf(lines[row]);
  // A column past the end of the row gives an empty string, the same as a word that is not found.
  return column < cells.size() ? std::string(cells[column]) : std::string();
}

}  // namespace lsp
