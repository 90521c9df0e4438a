/*
 * Turns a piece of HTML into plain text in three passes: tags are cut out, character references
 * are decoded, and the ends are trimmed. Tags go first so that decoded text is not taken for
 * markup: "&lt;b&gt;" comes out as "<b>" and is kept. The decoder walks the text once and hands
 * each "&" to a helper, which appends the decoded text and returns the bytes it used, or 0 to have
 * the "&" copied as it stands. Named references are looked up in one table shared by all calls.
 */
#include "model/html_text.h"
#include "model/html_text_detail.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>
#include <unordered_map>

#include "util/text.h"

namespace model {

namespace {

struct EntityTable {
  std::unordered_map<std::string_view, std::string_view> byName;
  size_t longestName = 0;
  EntityTable() {
    static const std::pair<const char*, const char*> kEntities[] = {
#include "model/html_entities.inc"
    };
    for (const auto& [name, text] : kEntities) {
      byName.emplace(name, text);
      // Bounds the prefix search in decodeReference, which need not try a prefix longer than this.
      longestName = std::max(longestName, std::string_view(name).size());
    }
  }
};

const EntityTable& entities() {
  // Built on the first call and only read afterwards; C++ makes this initialization happen once
  // even with several threads.
  static const EntityTable table;
  return table;
}

// Windows-1252 meanings of the C1 range, which HTML5 gives numeric references there.
const char32_t kC1Replacements[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                      0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

bool isNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) != 0; }

// Decodes the reference starting at text[i] == '&'; returns the bytes consumed
// (0 when there is no reference there).
size_t decodeReference(std::string_view text, size_t i, std::string& out) {
  size_t j = i + 1;
  if (j < text.size() && text[j] == '#') {
    ++j;
    bool hex = false;
    if (j < text.size() && (text[j] == 'x' || text[j] == 'X')) {
      hex = true;
      ++j;
    }
    const size_t digitsStart = j;
    uint64_t v = 0;
    while (j < text.size() && (hex ? std::isxdigit(static_cast<unsigned char>(text[j]))
                                   : std::isdigit(static_cast<unsigned char>(text[j])))) {
      const char c = text[j];
      const int d = std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : (std::tolower(c) - 'a' + 10);
      // Once v passes 0x10FFFF it stops growing, so a long run of digits cannot overflow it; the
      // remaining digits are still consumed.
      if (v <= 0x10FFFF) v = v * (hex ? 16 : 10) + static_cast<uint64_t>(d);
      ++j;
    }
    // "&#;" and "&#x;" have no digits, so the "&" stays literal text.
    if (j == digitsStart) return 0;
    if (j < text.size() && text[j] == ';') ++j;
    char32_t cp;
    if (v >= 0x80 && v <= 0x9F) {
      // For example "&#128;" gives v = 0x80, index 0, and so U+20AC.
      cp = kC1Replacements[v - 0x80];
    } else if (v == 0 || (v >= 0xD800 && v <= 0xDFFF) || v > 0x10FFFF) {
      cp = 0xFFFD;
    } else {
      cp = static_cast<char32_t>(v);
    }
    util::AppendRune(out, static_cast<int32_t>(cp));
    return j - i;
  }
  while (j < text.size() && isNameChar(text[j])) ++j;
  const std::string_view name = text.substr(i + 1, j - i - 1);
  if (name.empty()) return 0;
  const auto& table = entities();
  if (j < text.size() && text[j] == ';') {
    const std::string withSemi = std::string(name) + ";";
    // The table's keys include the ";" where there is one, so the full name with it is tried
    // before any shorter form.
    if (auto it = table.byName.find(withSemi); it != table.byName.end()) {
      out += it->second;
      return j + 1 - i;
    }
  }
  // Legacy references may stand without ";": take the longest known prefix.
  for (size_t n = std::min(name.size(), table.longestName); n >= 2; --n) {
    if (auto it = table.byName.find(name.substr(0, n)); it != table.byName.end()) {
      out += it->second;
      // Counts the "&" and the n matched bytes; the rest of the name is left for the caller to
      // copy as text.
      return 1 + n;
    }
  }
  return 0;
}

}  // namespace

std::string detail::unescapeHTML(std::string_view text) {
  if (text.find('&') == std::string_view::npos) return std::string(text);
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    if (text[i] == '&') {
      if (const size_t n = decodeReference(text, i, out); n > 0) {
        i += n;
        continue;
      }
    }
    out.push_back(text[i++]);
  }
  return out;
}

std::string cleanHTML(std::string_view text) {
  if (text.empty()) return "";
  // Remove every "<...>" (a "<", anything but ">", a ">").
  std::string stripped;
  stripped.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    if (text[i] == '<') {
      const size_t close = text.find('>', i + 1);
      if (close != std::string_view::npos) {
        i = close + 1;
        continue;
      }
      // A "<" with no ">" after it is not a tag, so the rest is kept as it is, as in "a < b".
      stripped.append(text.substr(i));
      break;
    }
    stripped.push_back(text[i++]);
  }
  return std::string(util::TrimSpace(detail::unescapeHTML(stripped)));
}

}  // namespace model
