/*
 * Steps through a YAML document node by node, either from parser events as they arrive or over a
 * finished tree; whether tree_ is set decides which. With events, ev_ holds the current node and
 * open_ the collections around it. With a tree, node_ is the current node and stack_ the path to
 * it; a node_ of -1 means the end of the top collection, or of the document once stack_ is empty.
 */
#include "schema/yaml_source.h"

namespace schema {

namespace {
constexpr const char* kTooLarge = "document too large after expanding aliases";
}  // namespace

// Reads at once, so that at() is meaningful from the start.
YamlSource::YamlSource(YamlEventReader& reader) : reader_(&reader) { read(); }

YamlSource::YamlSource(const YamlTree& tree, size_t budget) : tree_(&tree), budget_(budget) {
  if (tree.root >= 0) enter(tree.root);
}

void YamlSource::next() {
  if (tree_ == nullptr) return read();
  if (node_ >= 0 && tree_->at(node_).kind != YamlNode::Kind::Scalar) {
    stack_.push_back({node_, 0});
    return enterItem();
  }
  if (node_ < 0) stack_.pop_back();
  if (!stack_.empty()) ++stack_.back().pos;
  enterItem();
}

void YamlSource::skip() {
  if (tree_ != nullptr) {
    // A collection is pushed only when next() enters it, so moving the parent's position passes
    // all it holds.
    if (!stack_.empty()) ++stack_.back().pos;
    return enterItem();
  }
  int depth = 0;
  do {
    if (at() == At::Sequence || at() == At::Mapping) ++depth;
    else if (at() == At::End) --depth;
    read();
  } while (depth > 0);
}

std::pair<const YamlTree*, int> YamlSource::capture() {
  if (tree_ != nullptr) {
    const int n = node_;
    // Captured nodes are charged to the budget too, as an alias can bring in the same subtree many
    // times.
    countNodes(n);
    skip();
    return {tree_, n};
  }
  scratch_.clear();
  YamlTreeBuilder builder(scratch_, false);  // repeated keys are found by read()
  std::string error;
  while (true) {
    // Added before reading on, because the event's text is valid only until the next one.
    builder.add(ev_, error);
    read();
    if (builder.done()) return {&scratch_, scratch_.root};
  }
}

void YamlSource::finish() {
  if (tree_ != nullptr) return;  // a graph is read whole before it is walked
  while (at() != At::DocumentEnd) skip();
}

void YamlSource::read() {
  std::string error;
  if (!reader_->next(ev_, error)) throw YamlError{std::move(error)};
  if (ev_.kind == YamlEvent::Kind::Alias || !ev_.anchor.empty()) throw NeedsGraph{};
  if (ev_.kind == YamlEvent::Kind::DocumentEnd) return;
  if (ev_.kind == YamlEvent::Kind::CollectionEnd) {
    if (open_.back().mapping) {
      if (std::string dup = keys_.close(); !dup.empty()) throw YamlError{std::move(dup)};
    }
    open_.pop_back();
    return;
  }
  if (!open_.empty()) {
    Open& parent = open_.back();
    // Keys and values are counted together, so even positions are keys: in {a: 1, b: 2} these are
    // items 0 and 2. A key that is a collection is counted but not compared.
    if (parent.mapping && parent.items % 2 == 0 && ev_.kind == YamlEvent::Kind::Scalar) keys_.key(ev_.text, ev_.line);
    ++parent.items;
  }
  if (ev_.kind != YamlEvent::Kind::Scalar) {
    const bool mapping = ev_.kind == YamlEvent::Kind::MappingStart;
    open_.push_back({mapping, 0});
    if (mapping) keys_.open();
  }
}

void YamlSource::enterItem() {
  if (stack_.empty()) {
    node_ = -1;
    return;
  }
  const Frame& f = stack_.back();
  const auto items = tree_->items(f.node);
  if (f.pos < items.size()) enter(items[f.pos]);
  else node_ = -1;
}

void YamlSource::enter(int n) {
  if (++visits_ > budget_) throw Fatal{kTooLarge};
  node_ = n;
}

void YamlSource::countNodes(int n) {
  if (++visits_ > budget_) throw Fatal{kTooLarge};
  if (tree_->at(n).kind != YamlNode::Kind::Scalar) {
    for (const int e : tree_->items(n)) countNodes(e);
  }
}

}  // namespace schema
