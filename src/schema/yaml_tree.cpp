#include "schema/yaml_tree.h"

#include <yaml.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>

#include "schema/yaml_scalar.h"
#include "util/text.h"

namespace schema {

bool YamlTree::isNull(int i) const {
  if (i < 0) return true;
  const YamlNode& n = at(i);
  return n.kind == YamlNode::Kind::Scalar && n.plain && ResolveCore(n.text) == PlainKind::Null;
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

// libyaml reads U+0085, U+2028 and U+2029 as line breaks, as YAML 1.1 did;
// to YAML 1.2 they are ordinary characters. Before parsing, each is replaced by
// a private-use character that the document neither holds nor names in an
// escape, and every scalar read gets the original back.
class SeparatorSwap {
 public:
  static constexpr const char* kSeparators[3] = {"\xc2\x85", "\xe2\x80\xa8", "\xe2\x80\xa9"};

  // Returns false when the document holds separators but every stand-in is taken.
  bool prepare(std::string_view text) {
    bool any = false;
    for (const char* sep : kSeparators) any = any || text.find(sep) != std::string_view::npos;
    if (!any) return true;
    std::vector<bool> used(kPrivateLast - kPrivateFirst + 1, false);
    auto mark = [&](int64_t cp) {
      if (cp >= kPrivateFirst && cp <= kPrivateLast) used[static_cast<size_t>(cp - kPrivateFirst)] = true;
    };
    for (size_t i = 0; i < text.size();) {
      size_t len = 0;
      const int32_t cp = util::DecodeRune(text, i, len);
      mark(cp);
      if (cp == '\\' && i + 1 < text.size() && (text[i + 1] == 'u' || text[i + 1] == 'U')) {
        const size_t digits = text[i + 1] == 'u' ? 4 : 8;
        int64_t v = 0;
        size_t j = i + 2;
        for (; j < text.size() && j < i + 2 + digits && std::isxdigit(static_cast<unsigned char>(text[j])); ++j) {
          const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(text[j])));
          v = v * 16 + (c <= '9' ? c - '0' : c - 'a' + 10);
        }
        if (j == i + 2 + digits) mark(v);
      }
      i += len;
    }
    size_t found = 0;
    for (int32_t cp = kPrivateFirst; cp <= kPrivateLast && found < 3; ++cp) {
      if (used[static_cast<size_t>(cp - kPrivateFirst)]) continue;
      standIn_[found].clear();
      util::AppendRune(standIn_[found], cp);
      ++found;
    }
    if (found < 3) return false;
    for (size_t i = 0; i < text.size();) {
      size_t k = 0;
      for (; k < 3; ++k) {
        if (text.substr(i, std::char_traits<char>::length(kSeparators[k])) == kSeparators[k]) break;
      }
      if (k < 3) {
        swapped_ += standIn_[k];
        i += std::char_traits<char>::length(kSeparators[k]);
      } else {
        swapped_.push_back(text[i++]);
      }
    }
    active_ = true;
    return true;
  }

  bool active() const { return active_; }
  const std::string& text() const { return swapped_; }

  // The scalar with its stand-ins turned back into the separators.
  std::string_view restore(std::string_view scalar, std::string& buffer) const {
    if (!active_) return scalar;
    bool any = false;
    for (const auto& s : standIn_) any = any || scalar.find(s) != std::string_view::npos;
    if (!any) return scalar;
    buffer.clear();
    for (size_t i = 0; i < scalar.size();) {
      size_t k = 0;
      for (; k < 3; ++k) {
        if (scalar.substr(i, standIn_[k].size()) == standIn_[k]) break;
      }
      if (k < 3) {
        buffer += kSeparators[k];
        i += standIn_[k].size();
      } else {
        buffer.push_back(scalar[i++]);
      }
    }
    return buffer;
  }

 private:
  static constexpr int32_t kPrivateFirst = 0xE000, kPrivateLast = 0xF8FF;
  bool active_ = false;
  std::string swapped_;
  std::string standIn_[3];
};

// The "yaml: line N: ..." error for the first repeated scalar key among a
// mapping's items (keys and values alternating); empty when there is none.
std::string duplicateKey(const YamlTree& tree, const std::vector<int>& items) {
  auto report = [&](int first, int again) {
    return "yaml: line " + std::to_string(tree.at(again).line) + ": mapping key " +
           util::Quote(tree.at(again).text) + " already defined at line " + std::to_string(tree.at(first).line);
  };
  auto isScalar = [&](int i) { return tree.at(i).kind == YamlNode::Kind::Scalar; };
  constexpr size_t kLinearScan = 16;  // keys compared pairwise up to this many
  if (items.size() / 2 <= kLinearScan) {
    for (size_t i = 2; i < items.size(); i += 2) {
      if (!isScalar(items[i])) continue;
      for (size_t j = 0; j < i; j += 2) {
        if (isScalar(items[j]) && tree.at(items[j]).text == tree.at(items[i]).text) return report(items[j], items[i]);
      }
    }
    return "";
  }
  std::unordered_map<std::string_view, int> seen;
  seen.reserve(items.size() / 2);
  for (size_t i = 0; i < items.size(); i += 2) {
    if (!isScalar(items[i])) continue;
    const auto [it, fresh] = seen.emplace(tree.at(items[i]).text, items[i]);
    if (!fresh) return report(it->second, items[i]);
  }
  return "";
}

}  // namespace

util::Result<YamlTree> ReadYamlTree(std::string_view text) {
  SeparatorSwap separators;
  if (!separators.prepare(text)) {
    return util::Error("yaml: the document holds U+0085, U+2028 or U+2029 and every private-use character; "
                       "write the separators as the escapes \\N, \\L, \\P in double quotes");
  }
  if (separators.active()) text = separators.text();
  std::string restored;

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
  // Closes the innermost collection; returns the error of a repeated key.
  auto close = [&]() -> std::string {
    std::vector<int>& items = pending[open.size() - 1];
    YamlNode& n = tree.nodes[static_cast<size_t>(open.back())];
    if (n.kind == YamlNode::Kind::Mapping) {
      if (std::string dup = duplicateKey(tree, items); !dup.empty()) return dup;
    }
    n.first = static_cast<uint32_t>(tree.children.size());
    n.count = static_cast<uint32_t>(items.size());
    tree.children.insert(tree.children.end(), items.begin(), items.end());
    items.clear();
    open.pop_back();
    return "";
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
    const int column = static_cast<int>(ev.start_mark.column) + 1;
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
        n.column = column;
        const std::string_view value = separators.restore(
            std::string_view(reinterpret_cast<const char*>(ev.data.scalar.value), ev.data.scalar.length), restored);
        n.text = tree.keep(value.data(), value.size());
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
        n.column = column;
        const bool seq = ev.type == YAML_SEQUENCE_START_EVENT;
        n.kind = seq ? YamlNode::Kind::Sequence : YamlNode::Kind::Mapping;
        const int idx = add(std::move(n), seq ? ev.data.sequence_start.anchor : ev.data.mapping_start.anchor);
        open.push_back(idx);
        if (pending.size() < open.size()) pending.emplace_back();
        break;
      }
      case YAML_SEQUENCE_END_EVENT:
      case YAML_MAPPING_END_EVENT:
        if (std::string dup = close(); !dup.empty()) return util::Error(dup);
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
