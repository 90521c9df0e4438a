/*
 * Turns a stream of YAML events into nodes that refer to each other by index. ReadYamlTree pulls
 * one event at a time and passes it to YamlTreeBuilder, which keeps a stack of open collections
 * and, per depth, the indexes of the items seen so far. When a collection closes, its items move
 * as one block to the tree's shared children vector, so inner collections are stored before outer
 * ones. An alias adds the index of the anchored node, not a copy.
 */
#include "schema/yaml_tree.h"

#include <algorithm>
#include <map>
#include <memory>
#include <string>

#include "schema/yaml_events.h"
#include "schema/yaml_scalar.h"
#include "util/text.h"

namespace schema {

bool YamlTree::isNull(int i) const {
  // Covers the root of an empty document, which stays -1.
  if (i < 0) return true;
  const YamlNode& n = at(i);
  return n.kind == YamlNode::Kind::Scalar && n.plain && ResolveCore(n.text) == PlainKind::Null;
}

std::string_view YamlTree::keep(const char* data, size_t len) {
  constexpr size_t kChunk = 1 << 20;
  if (arena.empty() || arenaUsed + len > arenaSize) {
    // A text longer than a chunk gets a chunk of exactly its own length, which is then full, so
    // the next non-empty text opens another.
    arenaSize = std::max(kChunk, len);
    // Left unfilled, so that the pages of a chunk cost memory only once written.
    arena.push_back(std::make_unique_for_overwrite<char[]>(arenaSize));
    arenaUsed = 0;
  }
  char* dst = arena.back().get() + arenaUsed;
  std::copy(data, data + len, dst);
  arenaUsed += len;
  return std::string_view(dst, len);
}

void YamlTree::clear() {
  nodes.clear();
  root = -1;
  children.clear();
  // The last chunk is the one to keep, since arenaSize describes only that one.
  if (arena.size() > 1) arena.erase(arena.begin(), arena.end() - 1);
  arenaUsed = 0;
}

YamlTreeBuilder::YamlTreeBuilder(YamlTree& tree, bool checkKeys) : tree_(tree), checkKeys_(checkKeys) {}

void YamlTreeBuilder::attach(int idx) {
  if (open_.empty()) {
    if (tree_.root < 0) tree_.root = idx;
    done_ = true;
    return;
  }
  std::vector<int>& items = pending_[open_.size() - 1];
  const YamlNode& n = tree_.at(idx);
  // An even count means the next item is a key: after k1 and v1 the count is 2. Aliases come
  // through here too, so an alias to a scalar counts as that key.
  if (checkKeys_ && tree_.at(open_.back()).kind == YamlNode::Kind::Mapping && items.size() % 2 == 0 &&
      n.kind == YamlNode::Kind::Scalar) {
    keys_.key(n.text, n.line);
  }
  items.push_back(idx);
}

int YamlTreeBuilder::add(YamlNode n, std::string_view anchor) {
  const int idx = static_cast<int>(tree_.nodes.size());
  tree_.nodes.push_back(std::move(n));
  // A repeated anchor name moves to the newest node; aliases already resolved keep the older
  // index.
  if (!anchor.empty()) anchors_.insert_or_assign(std::string(anchor), idx);
  return idx;
}

bool YamlTreeBuilder::add(const YamlEvent& ev, std::string& error) {
  switch (ev.kind) {
    case YamlEvent::Kind::DocumentEnd: return true;
    case YamlEvent::Kind::Scalar: {
      YamlNode n;
      n.line = ev.line;
      n.column = ev.column;
      n.text = tree_.keep(ev.text.data(), ev.text.size());
      n.plain = ev.plain;
      attach(add(std::move(n), ev.anchor));
      return true;
    }
    case YamlEvent::Kind::SequenceStart:
    case YamlEvent::Kind::MappingStart: {
      YamlNode n;
      n.line = ev.line;
      n.column = ev.column;
      const bool seq = ev.kind == YamlEvent::Kind::SequenceStart;
      n.kind = seq ? YamlNode::Kind::Sequence : YamlNode::Kind::Mapping;
      const int idx = add(std::move(n), ev.anchor);
      // A collection is never a repeated scalar key, so it skips attach().
      if (open_.empty() && tree_.root < 0) tree_.root = idx;
      else if (!open_.empty()) pending_[open_.size() - 1].push_back(idx);
      open_.push_back(idx);
      if (pending_.size() < open_.size()) pending_.emplace_back();
      if (!seq && checkKeys_) keys_.open();
      return true;
    }
    case YamlEvent::Kind::CollectionEnd: {
      std::vector<int>& items = pending_[open_.size() - 1];
      YamlNode& n = tree_.nodes[static_cast<size_t>(open_.back())];
      if (n.kind == YamlNode::Kind::Mapping && checkKeys_) {
        if (std::string dup = keys_.close(); !dup.empty()) {
          error = std::move(dup);
          return false;
        }
      }
      // For [a, [b, c]] the nodes are 0 to 4 in reading order. The inner list closes first and
      // takes children 0 and 1 (nodes 3, 4); the outer one then gets first = 2 and count = 2
      // (nodes 1, 2).
      n.first = static_cast<uint32_t>(tree_.children.size());
      n.count = static_cast<uint32_t>(items.size());
      tree_.children.insert(tree_.children.end(), items.begin(), items.end());
      items.clear();
      open_.pop_back();
      if (open_.empty()) done_ = true;
      return true;
    }
    case YamlEvent::Kind::Alias: {
      const std::string name(ev.anchor);
      auto it = anchors_.find(name);
      if (it == anchors_.end()) {
        error = "yaml: line " + std::to_string(ev.line) + ": unknown anchor '" + name + "' referenced";
        return false;
      }
      // An alias inside its own anchored node would make the document infinite.
      if (std::find(open_.begin(), open_.end(), it->second) != open_.end()) {
        error = "yaml: line " + std::to_string(ev.line) + ": anchor '" + name + "' value contains itself";
        return false;
      }
      attach(it->second);
      return true;
    }
  }
  return true;
}

util::Result<YamlTree> ReadYamlTree(std::string_view text) {
  YamlEventReader reader(text);
  YamlTree tree;
  YamlTreeBuilder builder(tree, true);
  YamlEvent ev;
  std::string error;
  do {
    if (!reader.next(ev, error) || !builder.add(ev, error)) return util::Error(error);
  } while (ev.kind != YamlEvent::Kind::DocumentEnd);
  return tree;
}

}  // namespace schema
