#include "schema/yaml_tree.h"

#include <yaml.h>

#include <algorithm>
#include <map>
#include <memory>

#include "schema/yaml_scalar.h"

namespace schema {

bool YamlTree::isNull(int i) const {
  if (i < 0) return true;
  const YamlNode& n = at(i);
  return n.kind == YamlNode::Kind::Scalar && n.plain && ResolvePlain(n.text) == PlainKind::Null;
}

std::string_view YamlTree::keep(const char* data, size_t len) {
  constexpr size_t kChunk = 1 << 20;
  if (arena.empty() || arenaUsed + len > arenaSize) {
    arenaSize = std::max(kChunk, len);
    arena.push_back(std::make_unique<char[]>(arenaSize));
    arenaUsed = 0;
  }
  char* dst = arena.back().get() + arenaUsed;
  std::copy(data, data + len, dst);
  arenaUsed += len;
  return std::string_view(dst, len);
}

namespace {

bool isPlainTag(const yaml_char_t* tag) {
  if (tag == nullptr) return true;
  const std::string_view t(reinterpret_cast<const char*>(tag));
  return t.empty() || t == "?";
}

}  // namespace

util::Result<YamlTree> ReadYamlTree(std::string_view text) {
  yaml_parser_t parser;
  if (!yaml_parser_initialize(&parser)) return util::Error("yaml: cannot initialise the parser");
  std::unique_ptr<yaml_parser_t, void (*)(yaml_parser_t*)> guard(&parser, yaml_parser_delete);
  yaml_parser_set_input_string(&parser, reinterpret_cast<const unsigned char*>(text.data()), text.size());

  YamlTree tree;
  // Collections being read, with the items gathered for each so far; the
  // buffers are kept per depth so their memory is reused.
  std::vector<int> open;
  std::vector<std::vector<int>> pending;
  std::map<std::string, int> anchors;
  auto attach = [&](int idx) {
    if (open.empty()) {
      if (tree.root < 0) tree.root = idx;
      return;
    }
    pending[open.size() - 1].push_back(idx);
  };
  auto add = [&](YamlNode n, const yaml_char_t* anchor) {
    const int idx = static_cast<int>(tree.nodes.size());
    tree.nodes.push_back(std::move(n));
    if (anchor != nullptr) anchors[reinterpret_cast<const char*>(anchor)] = idx;
    attach(idx);
    return idx;
  };
  auto close = [&]() {
    std::vector<int>& items = pending[open.size() - 1];
    YamlNode& n = tree.nodes[static_cast<size_t>(open.back())];
    n.first = static_cast<uint32_t>(tree.children.size());
    n.count = static_cast<uint32_t>(items.size());
    tree.children.insert(tree.children.end(), items.begin(), items.end());
    items.clear();
    open.pop_back();
  };

  bool inDocument = false;
  while (true) {
    yaml_event_t ev;
    if (!yaml_parser_parse(&parser, &ev)) {
      std::string msg = parser.problem != nullptr ? parser.problem : "unknown error";
      const size_t line = (parser.problem_mark.line > 0 || parser.problem_mark.column > 0 || !parser.context)
                              ? parser.problem_mark.line
                              : parser.context_mark.line;
      return util::Error("yaml: line " + std::to_string(line + 1) + ": " + msg);
    }
    std::unique_ptr<yaml_event_t, void (*)(yaml_event_t*)> evGuard(&ev, yaml_event_delete);
    const int line = static_cast<int>(ev.start_mark.line) + 1;
    switch (ev.type) {
      case YAML_STREAM_END_EVENT:
        return tree;
      case YAML_DOCUMENT_START_EVENT:
        inDocument = true;
        break;
      case YAML_DOCUMENT_END_EVENT:
        return tree;  // only the first document is read
      case YAML_SCALAR_EVENT: {
        YamlNode n;
        n.line = line;
        n.text = tree.keep(reinterpret_cast<const char*>(ev.data.scalar.value), ev.data.scalar.length);
        n.plain = ev.data.scalar.style == YAML_PLAIN_SCALAR_STYLE && isPlainTag(ev.data.scalar.tag);
        add(std::move(n), ev.data.scalar.anchor);
        break;
      }
      case YAML_SEQUENCE_START_EVENT:
      case YAML_MAPPING_START_EVENT: {
        if (open.size() >= static_cast<size_t>(kMaxYamlDepth)) {
          return util::Error("yaml: line " + std::to_string(line) + ": document nested more than " +
                             std::to_string(kMaxYamlDepth) + " levels deep");
        }
        YamlNode n;
        n.line = line;
        const bool seq = ev.type == YAML_SEQUENCE_START_EVENT;
        n.kind = seq ? YamlNode::Kind::Sequence : YamlNode::Kind::Mapping;
        const int idx = add(std::move(n), seq ? ev.data.sequence_start.anchor : ev.data.mapping_start.anchor);
        open.push_back(idx);
        if (pending.size() < open.size()) pending.emplace_back();
        break;
      }
      case YAML_SEQUENCE_END_EVENT:
      case YAML_MAPPING_END_EVENT:
        close();
        break;
      case YAML_ALIAS_EVENT: {
        const std::string name = reinterpret_cast<const char*>(ev.data.alias.anchor);
        auto it = anchors.find(name);
        if (it == anchors.end()) {
          return util::Error("yaml: line " + std::to_string(line) + ": unknown anchor '" + name + "' referenced");
        }
        // An alias inside its own anchored node would make the document infinite.
        if (std::find(open.begin(), open.end(), it->second) != open.end()) {
          return util::Error("yaml: line " + std::to_string(line) + ": anchor '" + name + "' value contains itself");
        }
        attach(it->second);
        break;
      }
      default:
        break;
    }
    (void)inDocument;
  }
}

}  // namespace schema
