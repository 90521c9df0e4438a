#pragma once

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "schema/yaml_events.h"
#include "util/error.h"

namespace schema {

// One node of a read YAML document. Aliases point at the anchored node, so the
// nodes form a graph; children are indexes into YamlTree::nodes.
struct YamlNode {
  enum class Kind { Scalar, Sequence, Mapping } kind = Kind::Scalar;
  bool plain = true;         // an untagged plain scalar, whose meaning depends on its text
  int line = 0, column = 0;  // where the node starts, 1-based
  std::string_view text;     // scalars: into the tree's text arena
  // Collections: their items (sequence items, or mapping keys and values
  // alternating) are children[first, first + count) of the tree.
  uint32_t first = 0, count = 0;
};

struct YamlTree {
  std::deque<YamlNode> nodes;  // a deque: nodes never move as the document grows
  int root = -1;               // -1: an empty document
  std::vector<int> children;
  // Scalar texts, in chunks that never move, so nodes can refer to them.
  std::vector<std::unique_ptr<char[]>> arena;
  size_t arenaUsed = 0, arenaSize = 0;
  std::string_view keep(const char* data, size_t len);
  const YamlNode& at(int i) const { return nodes[static_cast<size_t>(i)]; }
  std::span<const int> items(int i) const {
    const YamlNode& n = at(i);
    return std::span<const int>(children.data() + n.first, n.count);
  }
  // A plain scalar that reads as null (or no node at all).
  bool isNull(int i) const;
  // Empties the tree, keeping a text chunk for reuse.
  void clear();
};

// Builds a tree from events, in document order. With `checkKeys` it reports a
// mapping's repeated key when the mapping closes.
class YamlTreeBuilder {
 public:
  YamlTreeBuilder(YamlTree& tree, bool checkKeys);
  // Adds one event; false with `error` set ("yaml: line N: ...").
  bool add(const YamlEvent& ev, std::string& error);
  // Whether the first node added is complete.
  bool done() const { return done_; }

 private:
  void attach(int idx);
  int add(YamlNode n, std::string_view anchor);

  YamlTree& tree_;
  bool checkKeys_;
  bool done_ = false;
  std::vector<int> open_;
  std::vector<std::vector<int>> pending_;  // per depth, so their memory is reused
  std::map<std::string, int, std::less<>> anchors_;
  RepeatedKeys keys_;
};

// Reads the first document of a YAML stream ("yaml: line N: ..." on errors)
// into a node graph, for documents whose anchors and aliases make values
// shared.
util::Result<YamlTree> ReadYamlTree(std::string_view text);

}  // namespace schema
