#include "schema/yaml_values.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

#include "schema/yaml_scalar.h"
#include "util/text.h"

namespace schema {

namespace {

// Reads a plain integer (sign, 0x/0o/0b/0 prefixes, underscores ignored).
bool plainInteger(const std::string& text, int64_t& out) {
  std::string s;
  for (const char c : text) {
    if (c != '_') s.push_back(c);
  }
  size_t i = 0;
  bool negative = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
  int base = 10;
  if (i + 1 < s.size() && s[i] == '0') {
    const char p = static_cast<char>(std::tolower(static_cast<unsigned char>(s[i + 1])));
    if (p == 'x') base = 16, i += 2;
    else if (p == 'o') base = 8, i += 2;
    else if (p == 'b') base = 2, i += 2;
    else base = 8, i += 1;
  }
  uint64_t v = 0;
  const auto [ptr, ec] = std::from_chars(s.data() + i, s.data() + s.size(), v, base);
  if (ec != std::errc() || ptr != s.data() + s.size() || i == s.size()) return false;
  out = negative ? static_cast<int64_t>(0 - v) : static_cast<int64_t>(v);
  return true;
}

double plainFloat(const std::string& text) {
  std::string s;
  for (const char c : text) {
    if (c != '_') s.push_back(c);
  }
  const std::string lower = util::ToLower(s);
  if (lower == ".inf" || lower == "+.inf") return INFINITY;
  if (lower == "-.inf") return -INFINITY;
  if (lower == ".nan") return NAN;
  return std::strtod(s.c_str(), nullptr);
}

}  // namespace

std::string keyText(const YamlTree& t, int key) {
  const YamlNode& n = t.at(key);
  return n.kind == YamlNode::Kind::Scalar ? std::string(n.text) : toString(t, key);
}

std::string FormatPlainFloat(double v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "+Inf" : "-Inf";
  if (v == 0) return std::signbit(v) ? "-0" : "0";
  char buf[64];
  auto [p, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  const std::string sci(buf, p);
  const size_t e = sci.find('e');
  const int exp = std::stoi(sci.substr(e + 1));
  if (exp < -4 || exp >= 6) {
    std::string mant = sci.substr(0, e);
    std::string digits = std::to_string(std::abs(exp));
    if (digits.size() < 2) digits = "0" + digits;
    return mant + "e" + (exp < 0 ? "-" : "+") + digits;
  }
  auto [q, ec2] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
  return std::string(buf, q);
}

std::string toString(const YamlTree& t, int node) {
  if (node < 0) return "";
  const YamlNode& v = t.at(node);
  switch (v.kind) {
    case YamlNode::Kind::Scalar: {
      const std::string text(v.text);
      if (!v.plain) return text;
      switch (ResolvePlain(text)) {
        case PlainKind::Null: return "";
        case PlainKind::Bool: return util::ToLower(text);
        case PlainKind::Int: {
          int64_t n = 0;
          return plainInteger(text, n) ? std::to_string(n) : text;
        }
        case PlainKind::Float: return FormatPlainFloat(plainFloat(text));
        default: return text;
      }
    }
    case YamlNode::Kind::Sequence: {
      std::vector<std::string> items;
      for (const int item : t.items(node)) items.push_back(toString(t, item));
      return "[" + util::Join(items, " ") + "]";
    }
    case YamlNode::Kind::Mapping: {
      std::vector<std::pair<std::string, std::string>> items;
      const auto kv = t.items(node);
      for (size_t i = 0; i + 1 < kv.size(); i += 2) {
        items.emplace_back(keyText(t, kv[i]), toString(t, kv[i + 1]));
      }
      std::sort(items.begin(), items.end());
      std::vector<std::string> parts;
      for (const auto& [k, val] : items) parts.push_back(k + ":" + val);
      return "map[" + util::Join(parts, " ") + "]";
    }
  }
  return "";
}

int64_t toInt(const YamlTree& t, int node) {
  if (node < 0) return 0;
  const YamlNode& v = t.at(node);
  if (v.kind != YamlNode::Kind::Scalar) return 0;
  const std::string text(v.text);
  int64_t n = 0;
  if (!v.plain) return util::ParseInt64(text, n) ? n : 0;
  switch (ResolvePlain(text)) {
    case PlainKind::Int: return plainInteger(text, n) ? n : 0;
    case PlainKind::Float: {
      const double f = plainFloat(text);
      if (std::isnan(f) || f >= 9.2233720368547758e18 || f < -9.2233720368547758e18) return 0;
      return static_cast<int64_t>(f);
    }
    case PlainKind::Bool: return util::ToLower(text) == "true" ? 1 : 0;
    case PlainKind::String: return util::ParseInt64(text, n) ? n : 0;
    default: return 0;
  }
}

std::string mapToEncodedQuery(const YamlTree& t, int mapping) {
  std::vector<std::pair<std::string, std::string>> entries;
  const auto kv = t.items(mapping);
  for (size_t i = 0; i + 1 < kv.size(); i += 2) {
    std::string escaped;
    for (const char c : toString(t, kv[i + 1])) {
      if (c == '^') escaped += "\\^";
      else escaped.push_back(c);
    }
    entries.emplace_back(keyText(t, kv[i]), escaped);
  }
  std::stable_sort(entries.begin(), entries.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string> parts;
  for (const auto& [k, v] : entries) parts.push_back(k + "=" + v);
  return util::Join(parts, "^");
}

}  // namespace schema
