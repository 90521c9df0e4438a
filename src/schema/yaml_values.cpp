/*
 * Reads loosely typed nodes as text or integers. The node overloads hand scalars to the text
 * overloads, which ask ResolveCore for the kind and convert accordingly; collections are written
 * out recursively as text and count as 0 for integers. toString and toInt have no way to report
 * failure and fall back to the text itself, an empty string or 0, while CoreInteger and CoreFloat
 * return false.
 */
#include "schema/yaml_values.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

#include "schema/yaml_scalar.h"
#include "util/text.h"

namespace schema {

namespace {

// The value of a plain scalar that ResolveCore calls a float.
double plainFloat(std::string_view text) {
  // Lower case folds spellings such as .Inf and .INF into one, and the copy gives strtod the
  // terminating null that a string_view may lack.
  const std::string lower = util::ToLower(text);
  if (lower == ".inf" || lower == "+.inf") return INFINITY;
  if (lower == "-.inf") return -INFINITY;
  if (lower == ".nan") return NAN;
  return std::strtod(lower.c_str(), nullptr);
}

}  // namespace

bool CoreInteger(std::string_view text, int64_t& out) {
  if (ResolveCore(text) != PlainKind::Int) return false;
  const CoreIntBase base = CoreIntegerBase(text);
  if (base == CoreIntBase::Decimal) return util::ParseInt64(text, out);
  // Drops the two-character prefix: 0x1F leaves 1F, which is 31, and 0o17 leaves 17, which is 15.
  const std::string_view digits = text.substr(2);
  uint64_t v = 0;
  const auto [ptr, ec] =
      std::from_chars(digits.data(), digits.data() + digits.size(), v, base == CoreIntBase::Hex ? 16 : 8);
  // Parsing as unsigned lets a value above INT64_MAX, such as 0xFFFFFFFFFFFFFFFF, be recognised
  // and refused rather than turn negative.
  if (ec != std::errc() || ptr != digits.data() + digits.size() || v > static_cast<uint64_t>(INT64_MAX)) {
    return false;
  }
  out = static_cast<int64_t>(v);
  return true;
}

bool CoreFloat(std::string_view text, double& out) {
  if (ResolveCore(text) != PlainKind::Float) return false;
  out = plainFloat(text);
  return true;
}

std::string keyText(const YamlTree& t, int key) {
  const YamlNode& n = t.at(key);
  return n.kind == YamlNode::Kind::Scalar ? std::string(n.text) : toString(t, key);
}

namespace {

// The shortest text of a number in the plain default form (1e+06, 0.5, 100).
std::string formatPlainFloat(double v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v > 0 ? "+Inf" : "-Inf";
  if (v == 0) return std::signbit(v) ? "-0" : "0";
  char buf[64];
  auto [p, ec] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  const std::string sci(buf, p);
  const size_t e = sci.find('e');
  const int exp = std::stoi(sci.substr(e + 1));
  // The exponent picks the form: 100000 (5) and 0.0001 (-4) are written in full, 1234567 (6)
  // becomes 1.234567e+06 and 0.00001 (-5) becomes 1e-05.
  if (exp < -4 || exp >= 6) {
    std::string mant = sci.substr(0, e);
    std::string digits = std::to_string(std::abs(exp));
    if (digits.size() < 2) digits = "0" + digits;
    return mant + "e" + (exp < 0 ? "-" : "+") + digits;
  }
  auto [q, ec2] = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed);
  return std::string(buf, q);
}

}  // namespace

std::string toString(std::string_view text, bool plain) {
  if (!plain) return std::string(text);
  switch (ResolveCore(text)) {
    case PlainKind::Null: return "";
    case PlainKind::Bool: return util::ToLower(text);
    case PlainKind::Int: {
      // Decimal integers keep the digits as written (leading zeros, any
      // length); octal and hex ones are given in decimal when they fit.
      if (CoreIntegerBase(text) == CoreIntBase::Decimal) return std::string(text);
      int64_t n = 0;
      return CoreInteger(text, n) ? std::to_string(n) : std::string(text);
    }
    case PlainKind::Float: return formatPlainFloat(plainFloat(text));
    default: return std::string(text);
  }
}

std::string toString(const YamlTree& t, int node) {
  if (node < 0) return "";
  const YamlNode& v = t.at(node);
  switch (v.kind) {
    case YamlNode::Kind::Scalar: return toString(v.text, v.plain);
    case YamlNode::Kind::Sequence: {
      std::vector<std::string> items;
      // The recursion ends because YamlTreeBuilder refuses an alias inside its own anchored node.
      for (const int item : t.items(node)) items.push_back(toString(t, item));
      return "[" + util::Join(items, " ") + "]";
    }
    case YamlNode::Kind::Mapping: {
      std::vector<std::pair<std::string, std::string>> items;
      const auto kv = t.items(node);
      for (size_t i = 0; i + 1 < kv.size(); i += 2) {
        items.emplace_back(keyText(t, kv[i]), toString(t, kv[i + 1]));
      }
      // Sorting makes the text independent of document order: {b: 1, a: [x, y]} gives map[a:[x y]
      // b:1].
      std::sort(items.begin(), items.end());
      std::vector<std::string> parts;
      for (const auto& [k, val] : items) parts.push_back(k + ":" + val);
      return "map[" + util::Join(parts, " ") + "]";
    }
  }
  return "";
}

int64_t toInt(std::string_view text, bool plain) {
  int64_t n = 0;
  // Quoted digits still count as a number here: "42" gives 42, and text that does not parse gives
  // 0.
  if (!plain) return util::ParseInt64(text, n) ? n : 0;
  switch (ResolveCore(text)) {
    case PlainKind::Int: return CoreInteger(text, n) ? n : 0;
    case PlainKind::Float: {
      const double f = plainFloat(text);
      // Both bounds are 2^63 in size, which a double holds exactly while INT64_MAX it does not,
      // hence >= above and < below. Casting a value outside them would be undefined; inside, the
      // fraction is cut off, so -2.9 gives -2.
      if (std::isnan(f) || f >= 9.2233720368547758e18 || f < -9.2233720368547758e18) return 0;
      return static_cast<int64_t>(f);
    }
    case PlainKind::Bool: return util::ToLower(text) == "true" ? 1 : 0;
    case PlainKind::String: return util::ParseInt64(text, n) ? n : 0;
    default: return 0;
  }
}

int64_t toInt(const YamlTree& t, int node) {
  if (node < 0) return 0;
  const YamlNode& v = t.at(node);
  return v.kind == YamlNode::Kind::Scalar ? toInt(v.text, v.plain) : 0;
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
  // Compares keys only, so entries with equal key text keep their document order. {b: x^y, a: 1}
  // gives a=1^b=x\^y.
  std::stable_sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string> parts;
  for (const auto& [k, v] : entries) parts.push_back(k + "=" + v);
  return util::Join(parts, "^");
}

}  // namespace schema
