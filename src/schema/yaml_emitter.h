#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace schema {

// A document to be written: scalars, mappings with ordered keys and sequences.
struct YNode {
  enum class Kind { String, Int, Bool, Map, Seq } kind = Kind::String;
  std::string text;  // String
  int64_t integer = 0;
  bool boolean = false;
  std::vector<std::pair<std::string, YNode>> map;
  std::vector<YNode> seq;

  // Declared here and defaulted below the class, where YNode is complete: the
  // pair in `map` needs a complete YNode before its members can be defined
  // (libstdc++ checks this eagerly under clang).
  YNode();
  YNode(const YNode&);
  YNode(YNode&&) noexcept;
  YNode& operator=(const YNode&);
  YNode& operator=(YNode&&) noexcept;
  ~YNode();

  static YNode Str(std::string s);
  static YNode Int(int64_t v);
  static YNode Bool(bool v);
  static YNode Map();
  static YNode Seq();
  YNode& Add(std::string key, YNode value);
};

inline YNode::YNode() = default;
inline YNode::YNode(const YNode&) = default;
inline YNode::YNode(YNode&&) noexcept = default;
inline YNode& YNode::operator=(const YNode&) = default;
inline YNode& YNode::operator=(YNode&&) noexcept = default;
inline YNode::~YNode() = default;

// Writes a document in the block layout: 4-space steps, lists indented under
// their key, list items' content two columns after the dash, no wrapping.
std::string EmitYaml(const YNode& root);

}  // namespace schema
