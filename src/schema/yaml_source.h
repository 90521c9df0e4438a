#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "schema/flow_def.h"
#include "schema/yaml_events.h"
#include "schema/yaml_scalar.h"
#include "schema/yaml_tree.h"

namespace schema {

// The document's nodes in document order, read either straight from libyaml
// events (documents without anchors and aliases, the common case: nothing is
// kept but the records) or by walking a node graph (the others; an alias is
// walked again wherever it is used, against a budget of visits).
//
// Reading stops by throwing one of the three types below; the record reader
// that drives a source catches them (they never leave the schema folder).
class YamlSource {
 public:
  // A problem that ends decoding ("stage step ref must be ..."); the rest of
  // the document is still read, as an error of the YAML itself is reported
  // first.
  struct Fatal {
    std::string message;
  };
  // An error of the YAML itself ("yaml: line N: ...").
  struct YamlError {
    std::string message;
  };
  // Met an anchor or an alias while reading events: the document is read
  // again into a node graph, where aliases share what they refer to.
  struct NeedsGraph {};

  enum class At { Scalar, Sequence, Mapping, End, DocumentEnd };  // End: of the collection being read

  // Reads the events `reader` gives; throws NeedsGraph at the first anchor or
  // alias.
  explicit YamlSource(YamlEventReader& reader);
  // Walks a node graph, visiting at most `budget` nodes (Fatal past it).
  YamlSource(const YamlTree& tree, size_t budget);

  At at() const {
    if (tree_ != nullptr) {
      if (node_ < 0) return stack_.empty() ? At::DocumentEnd : At::End;
      return kindOf(tree_->at(node_).kind);
    }
    switch (ev_.kind) {
      case YamlEvent::Kind::Scalar: return At::Scalar;
      case YamlEvent::Kind::SequenceStart: return At::Sequence;
      case YamlEvent::Kind::MappingStart: return At::Mapping;
      case YamlEvent::Kind::CollectionEnd: return At::End;
      default: return At::DocumentEnd;
    }
  }
  std::string_view text() const { return tree_ != nullptr ? tree_->at(node_).text : ev_.text; }
  bool plain() const { return tree_ != nullptr ? tree_->at(node_).plain : ev_.plain; }
  SourcePos pos() const {
    if (tree_ != nullptr) {
      return node_ < 0 ? SourcePos{} : SourcePos{tree_->at(node_).line, tree_->at(node_).column};
    }
    return SourcePos{ev_.line, ev_.column};
  }
  int line() const { return pos().line; }
  // Whether nodes come from a node graph, which keeps what was read before.
  bool fromGraph() const { return tree_ != nullptr; }
  bool isScalar() const { return at() == At::Scalar; }
  // A plain scalar that reads as null.
  bool isNull() const { return isScalar() && plain() && ResolveCore(text()) == PlainKind::Null; }

  // Moves to the next node: into a collection's items, or past a scalar or a
  // collection's end.
  void next();
  // Moves past the current node and all it holds.
  void skip();
  // The current node as a node of a tree, valid until the next capture;
  // moves past it.
  std::pair<const YamlTree*, int> capture();
  // Reads on to the document's end, so that an error of the YAML after the
  // point where decoding stopped is still found.
  void finish();

 private:
  static At kindOf(YamlNode::Kind k) {
    switch (k) {
      case YamlNode::Kind::Scalar: return At::Scalar;
      case YamlNode::Kind::Sequence: return At::Sequence;
      default: return At::Mapping;
    }
  }

  // Events: the next one, with the document's repeated keys checked on the way.
  void read();
  // Graph: makes the item at the top frame's position current, or its end.
  void enterItem();
  void enter(int n);
  void countNodes(int n);

  // Events.
  YamlEventReader* reader_ = nullptr;
  YamlEvent ev_;
  struct Open {
    bool mapping;
    size_t items;
  };
  std::vector<Open> open_;
  RepeatedKeys keys_;
  YamlTree scratch_;

  // Graph.
  const YamlTree* tree_ = nullptr;
  struct Frame {
    int node;
    size_t pos;
  };
  std::vector<Frame> stack_;
  int node_ = -1;
  size_t budget_ = 0, visits_ = 0;
};

}  // namespace schema
