#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "lsp/text_document.h"

namespace lsp {

// A document's lines as block YAML lays them out, read without a parser so
// that a document half typed still has a shape: where each key stands, what
// list item it opens, which lines hold text of a block scalar. Columns are
// byte offsets within the line. Flow collections ({...}, [...]) stay values.
struct YamlLine {
  bool blank = true;       // empty, a comment, or text of a block scalar
  int indent = 0;          // leading spaces
  int dash = -1;           // the column of a list item's "- ", else -1
  int keyColumn = 0;       // where the key (or an item's bare value) starts
  std::string_view key;    // empty for a line without "key:"
  std::string_view value;  // after "key:" (or "- "), trimmed, comment dropped
  int valueColumn = 0;
};

// One step from the document's root towards a place: a key holding a block,
// or a list item (key empty) that starts on `line`.
struct PathStep {
  std::string key;
  size_t line = 0;
  bool item = false;
};

class YamlLines {
 public:
  explicit YamlLines(const TextDocument& doc);

  const YamlLine& At(size_t line) const { return lines_[line]; }
  size_t Size() const { return lines_.size(); }

  // The blocks that hold whatever starts at `column` on `line`, outermost
  // first: ["steps", item, "inputs"] for a step input's key.
  std::vector<PathStep> PathAt(size_t line, int column) const;
  // The keys and values of the mapping at `column` that `line` belongs to,
  // from its first line to its last (a list item's mapping starts on its
  // dash line).
  std::vector<const YamlLine*> Siblings(size_t line, int column) const;
  // The last line of what starts on `line`: the lines after it indented
  // deeper than its key (or its dash), blank ones inside included.
  size_t BlockEnd(size_t line) const;

 private:
  std::vector<YamlLine> lines_;
};

}  // namespace lsp
