#include "schema/yaml_emitter.h"

#include "schema/yaml_scalar.h"
#include "util/text.h"

namespace schema {

YNode YNode::Str(std::string s) {
  YNode n;
  n.text = std::move(s);
  return n;
}
YNode YNode::Int(int64_t v) {
  YNode n;
  n.kind = Kind::Int;
  n.integer = v;
  return n;
}
YNode YNode::Bool(bool v) {
  YNode n;
  n.kind = Kind::Bool;
  n.boolean = v;
  return n;
}
YNode YNode::Map() {
  YNode n;
  n.kind = Kind::Map;
  return n;
}
YNode YNode::Seq() {
  YNode n;
  n.kind = Kind::Seq;
  return n;
}
YNode& YNode::Add(std::string key, YNode value) {
  map.emplace_back(std::move(key), std::move(value));
  return *this;
}

namespace {

constexpr int kIndent = 4;

// The column of a nested block: the next multiple of 4 above `col`.
int nestedColumn(int col) { return (col / kIndent + 1) * kIndent; }

class Emitter {
 public:
  std::string out;

  void mapping(const YNode& m, int col, bool firstInline) {
    for (size_t i = 0; i < m.map.size(); ++i) {
      if (i > 0 || !firstInline) pad(col);
      const auto& [key, value] = m.map[i];
      out += keyText(key);
      out += ":";
      valueAfterKey(value, col);
    }
  }

  void sequence(const YNode& s, int col, bool firstInline) {
    for (size_t i = 0; i < s.seq.size(); ++i) {
      if (i > 0 || !firstInline) pad(col);
      out += "- ";
      const YNode& item = s.seq[i];
      switch (item.kind) {
        case YNode::Kind::Map:
          if (item.map.empty()) out += "{}\n";
          else mapping(item, col + 2, true);
          break;
        case YNode::Kind::Seq:
          if (item.seq.empty()) out += "[]\n";
          else sequence(item, col + 2, true);
          break;
        default:
          // A block scalar's indentation hint counts from the dash.
          scalarValue(item, col + 2, col);
      }
    }
  }

 private:
  void pad(int col) { out.append(static_cast<size_t>(col), ' '); }

  static std::string keyText(const std::string& key) {
    // Keys are simple keys: no block style, so a multi-line key is double-quoted.
    ScalarStyle style = ChooseStringStyle(key);
    if (style == ScalarStyle::Literal) style = ScalarStyle::DoubleQuoted;
    switch (style) {
      case ScalarStyle::Plain: return key;
      case ScalarStyle::SingleQuoted: return SingleQuoted(key);
      default: return DoubleQuoted(key);
    }
  }

  void valueAfterKey(const YNode& v, int col) {
    switch (v.kind) {
      case YNode::Kind::Map:
        if (v.map.empty()) {
          out += " {}\n";
        } else {
          out += "\n";
          mapping(v, nestedColumn(col), false);
        }
        return;
      case YNode::Kind::Seq:
        if (v.seq.empty()) {
          out += " []\n";
        } else {
          out += "\n";
          sequence(v, nestedColumn(col), false);
        }
        return;
      default: out += " "; scalarValue(v, col, col);
    }
  }

  // Writes a scalar after "key: " or "- "; `col` is the column of the owning
  // key (or of the item after the dash) and `base` the indentation a block
  // scalar's hint counts from.
  void scalarValue(const YNode& v, int col, int base) {
    if (v.kind == YNode::Kind::Int) {
      out += std::to_string(v.integer) + "\n";
      return;
    }
    if (v.kind == YNode::Kind::Bool) {
      out += v.boolean ? "true\n" : "false\n";
      return;
    }
    const std::string& s = v.text;
    switch (ChooseStringStyle(s)) {
      case ScalarStyle::Plain: out += s + "\n"; return;
      case ScalarStyle::SingleQuoted: out += SingleQuoted(s) + "\n"; return;
      case ScalarStyle::DoubleQuoted: out += DoubleQuoted(s) + "\n"; return;
      case ScalarStyle::Literal: break;
    }
    // The indentation hint must name the real offset for the block to read
    // back: 4 below a key in column 0, 4, 8..., 2 below a key in a list item.
    const int lineCol = nestedColumn(col);
    out += LiteralHeader(s, lineCol - base) + "\n";
    std::string_view rest = s;
    if (util::EndsWith(rest, "\n")) rest.remove_suffix(1);  // the last break ends the last line
    for (const auto line : util::Split(rest, "\n")) {
      if (!line.empty()) {
        pad(lineCol);
        out.append(line);
      }
      out += "\n";
    }
  }
};

}  // namespace

std::string EmitYaml(const YNode& root) {
  Emitter e;
  if (root.kind == YNode::Kind::Map) {
    if (root.map.empty()) return "{}\n";
    e.mapping(root, 0, false);
  } else if (root.kind == YNode::Kind::Seq) {
    if (root.seq.empty()) return "[]\n";
    e.sequence(root, 0, false);
  }
  return e.out;
}

}  // namespace schema
