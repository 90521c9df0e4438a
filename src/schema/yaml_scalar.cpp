/*
 * Decides what the text of a plain scalar means and how a string is written so that it reads back
 * as a string. For reading, ResolveCore applies the narrow 1.2 core rules. For writing,
 * ChooseStringStyle asks analyze which styles the characters allow and resolvesToNonString whether
 * the bare text could be taken for another type under wider rules; SingleQuoted, DoubleQuoted and
 * LiteralHeader then produce the text for the style. The functions share no state, so the one rule
 * of order is that CoreIntegerBase is for text ResolveCore has called an integer.
 */
#include "schema/yaml_scalar.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "util/text.h"

namespace schema {

namespace {

bool isDigitChar(char c) { return c >= '0' && c <= '9'; }

// Go's ParseInt/ParseUint with base 0 on text without underscores.
bool parsesAsInteger(std::string_view s, bool allowSign) {
  size_t i = 0;
  bool negative = false;
  if (allowSign && i < s.size() && (s[i] == '+' || s[i] == '-')) {
    negative = s[i] == '-';
    ++i;
  }
  if (i >= s.size()) return false;
  int base = 10;
  // A leading zero picks the base: "0x1F" is hex, "017" is octal, and "08" fails below because 8
  // is no octal digit. A lone "0" stays decimal, and a bare "0x" has nothing left and is refused
  // by the next check.
  if (s[i] == '0' && i + 1 < s.size()) {
    const char p = static_cast<char>(std::tolower(static_cast<unsigned char>(s[i + 1])));
    if (p == 'x') base = 16, i += 2;
    else if (p == 'o') base = 8, i += 2;
    else if (p == 'b') base = 2, i += 2;
    else base = 8, i += 1;
  }
  if (i >= s.size()) return false;
  uint64_t v = 0;
  for (; i < s.size(); ++i) {
    const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(s[i])));
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else return false;
    if (d >= base) return false;
    const uint64_t b = static_cast<uint64_t>(base);
    // Tested before multiplying, since the product itself would wrap. In base 10 with v =
    // 1844674407370955161, a digit 5 still fits (it gives 2^64-1) and a digit 6 does not.
    if (v > (UINT64_MAX - static_cast<uint64_t>(d)) / b) return false;  // overflows 64 bits
    v = v * b + static_cast<uint64_t>(d);
  }
  if (!allowSign) return true;
  // The negative side reaches one further: -9223372036854775808 passes, +9223372036854775808 does
  // not.
  return negative ? v <= static_cast<uint64_t>(INT64_MAX) + 1 : v <= static_cast<uint64_t>(INT64_MAX);
}

// ^[-+]?(\.[0-9]+|[0-9]+(\.[0-9]*)?)([eE][-+]?[0-9]+)?$
bool isYamlStyleFloat(std::string_view s) {
  size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  auto digits = [&] {
    const size_t start = i;
    while (i < s.size() && isDigitChar(s[i])) ++i;
    return i - start;
  };
  if (i < s.size() && s[i] == '.') {
    ++i;
    // A leading point needs digits after it, so ".5" matches but "." and "-." do not. In the other
    // branch the digits after the point may be missing, so "5." matches.
    if (digits() == 0) return false;
  } else {
    if (digits() == 0) return false;
    if (i < s.size() && s[i] == '.') {
      ++i;
      digits();
    }
  }
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    if (digits() == 0) return false;
  }
  return i == s.size();
}

// Reads 1 or 2 digits (up to `maxDigits`) at s[i].
bool number(std::string_view s, size_t& i, int minDigits, int maxDigits, int& out) {
  // Stops after `maxDigits`, leaving further digits to the caller, which then misses its
  // separator: a year read with 4, 4 from "20061-1-2" leaves "1" where "-" is expected. `i` moves
  // on even when the result is false.
  int n = 0;
  out = 0;
  while (i < s.size() && isDigitChar(s[i]) && n < maxDigits) {
    out = out * 10 + (s[i] - '0');
    ++i;
    ++n;
  }
  return n >= minDigits;
}

// The month is checked before it indexes the table. 2000-02-29 is valid because 2000 divides by
// 400; 1900-02-29 is not, because 1900 divides by 100 but not by 400.
bool validDate(int y, int m, int d) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (m < 1 || m > 12 || d < 1) return false;
  const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
  return d <= kDays[m - 1] + (m == 2 && leap ? 1 : 0);
}

// The timestamp forms YAML readers accept: 2006-1-2, with a time after "T",
// "t" or a space, fractional seconds, and a zone ("Z" or ±hh:mm) after T/t.
bool isTimestamp(std::string_view s) {
  size_t i = 0;
  int y, mo, d;
  if (!number(s, i, 4, 4, y) || i >= s.size() || s[i] != '-') return false;
  ++i;
  if (!number(s, i, 1, 2, mo) || i >= s.size() || s[i] != '-') return false;
  ++i;
  if (!number(s, i, 1, 2, d) || !validDate(y, mo, d)) return false;
  if (i == s.size()) return true;
  const char sep = s[i];
  if (sep != 'T' && sep != 't' && sep != ' ') return false;
  ++i;
  int h, mi, se;
  if (!number(s, i, 1, 2, h) || h > 23 || i >= s.size() || s[i] != ':') return false;
  ++i;
  if (!number(s, i, 1, 2, mi) || mi > 59 || i >= s.size() || s[i] != ':') return false;
  ++i;
  if (!number(s, i, 1, 2, se) || se > 59) return false;
  if (i < s.size() && s[i] == '.') {
    ++i;
    const size_t start = i;
    while (i < s.size() && isDigitChar(s[i])) ++i;
    if (i == start) return false;
  }
  // After a space the text must end with the seconds or their fraction; after "T" or "t" a zone is
  // required, so "2006-01-02 15:04:05" matches and "2006-01-02T15:04:05" does not.
  if (sep == ' ') return i == s.size();
  if (i < s.size() && s[i] == 'Z') return i + 1 == s.size();
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    ++i;
    int zh, zm;
    if (!number(s, i, 2, 2, zh) || i >= s.size() || s[i] != ':') return false;
    ++i;
    return number(s, i, 2, 2, zm) && i == s.size();
  }
  return false;
}

// ^[-+]?[0-9][0-9_]*(?::[0-5]?[0-9])+(?:\.[0-9_]*)?$
bool isBase60Float(std::string_view s) {
  size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
  if (i >= s.size() || !isDigitChar(s[i])) return false;
  while (i < s.size() && (isDigitChar(s[i]) || s[i] == '_')) ++i;
  int groups = 0;
  while (i < s.size() && s[i] == ':') {
    ++i;
    const size_t start = i;
    while (i < s.size() && isDigitChar(s[i]) && i - start < 2) ++i;
    const size_t n = i - start;
    if (n == 0) return false;
    // Two-digit groups go up to 59: "1:59" and "1:7" match, "1:60" does not. A third digit is left
    // unread and fails the final length check.
    if (n == 2 && s[start] > '5') return false;
    ++groups;
  }
  if (groups == 0) return false;
  if (i < s.size() && s[i] == '.') {
    ++i;
    while (i < s.size() && (isDigitChar(s[i]) || s[i] == '_')) ++i;
  }
  return i == s.size();
}

// Compares exact spellings, so "yEs" is not one of them. The true and false words are missing here
// because both resolvers already call them booleans.
bool isOldBool(std::string_view s) {
  for (const char* w :
       {"y", "Y", "yes", "Yes", "YES", "n", "N", "no", "No", "NO", "on", "On", "ON", "off", "Off", "OFF"}) {
    if (s == w) return true;
  }
  return false;
}

bool isBreak(int32_t c) { return c == '\n' || c == '\r' || c == 0x85 || c == 0x2028 || c == 0x2029; }
// A negative value stands for the end of the text as well as for bytes that do not decode; both
// count as blank.
bool isBlankOrEnd(int32_t c) { return c < 0 || c == ' ' || c == '\t' || isBreak(c); }

// Tab and carriage return are not printable here, nor is the byte order mark, so analyze marks
// text holding them as special and it ends up double-quoted.
bool isPrintable(int32_t c) {
  if (c == '\n' || (c >= 0x20 && c <= 0x7E) || c == 0x85) return true;
  if (c >= 0xA0 && c <= 0xD7FF) return true;
  if (c >= 0xE000 && c <= 0xFFFD) return c != 0xFEFF;
  return c >= 0x10000 && c <= 0x10FFFF;
}

// Each style starts out allowed, and analyze only ever takes permissions away, so the order of its
// final checks does not matter.
struct Analysis {
  bool blockPlainAllowed = true;
  bool singleQuotedAllowed = true;
  bool blockAllowed = true;
};

Analysis analyze(std::string_view s) {
  Analysis a;
  // Empty text keeps the plain permission, but ChooseStringStyle still quotes it, as it would
  // resolve to null.
  if (s.empty()) {
    a.blockAllowed = false;
    return a;
  }
  // Decoded up front so that the loop below can look one character ahead.
  std::vector<int32_t> cps;
  bool invalid = false;
  for (size_t i = 0; i < s.size();) {
    size_t len = 0;
    const int32_t cp = util::DecodeRune(s, i, len);
    if (cp < 0) invalid = true;
    cps.push_back(cp);
    i += len;
  }
  bool flowIndicators = false, blockIndicators = false;
  // These would read as document markers at the start of a line; any text beginning with them,
  // "---x" included, is kept from being plain.
  if (util::StartsWith(s, "---") || util::StartsWith(s, "...")) flowIndicators = blockIndicators = true;
  bool lineBreaks = false, special = invalid;
  bool leadingSpace = false, leadingBreak = false, trailingSpace = false, trailingBreak = false;
  bool breakSpace = false, spaceBreak = false, previousSpace = false, previousBreak = false;
  bool precededByWhitespace = true;
  for (size_t i = 0; i < cps.size(); ++i) {
    const int32_t c = cps[i];
    const bool followedByWhitespace = isBlankOrEnd(i + 1 < cps.size() ? cps[i + 1] : -1);
    const bool first = i == 0, last = i + 1 == cps.size();
    if (first) {
      if (c >= 0 && c < 0x80 &&
          std::string_view("#,[]{}&*!|>'\"%@`").find(static_cast<char>(c)) != std::string_view::npos) {
        flowIndicators = blockIndicators = true;
      }
      if (c == '?' || c == ':') {
        flowIndicators = true;
        if (followedByWhitespace) blockIndicators = true;
      }
      // A dash is a sequence entry only before a blank: "- a" and a lone "-" need quotes, "-a"
      // does not.
      if (c == '-' && followedByWhitespace) flowIndicators = blockIndicators = true;
    } else {
      if (c == ',' || c == '?' || c == '[' || c == ']' || c == '{' || c == '}') flowIndicators = true;
      // A colon before a blank would make the text a mapping key. "a: b" and "a:" (the end counts
      // as blank) cannot be plain, while "a:b" can.
      if (c == ':') {
        flowIndicators = true;
        if (followedByWhitespace) blockIndicators = true;
      }
      // Only after whitespace does "#" start a comment: "a #b" needs quotes, "a#b" does not.
      if (c == '#' && precededByWhitespace) flowIndicators = blockIndicators = true;
    }
    if (c >= 0 && !isPrintable(c)) special = true;
    if (isBreak(c)) lineBreaks = true;
    // Tracks spaces next to line breaks: "a\n b" sets breakSpace, "a \nb" sets spaceBreak. The
    // first rules out plain and single-quoted text, the second the literal block as well.
    if (c == ' ') {
      if (first) leadingSpace = true;
      if (last) trailingSpace = true;
      if (previousBreak) breakSpace = true;
      previousSpace = true;
      previousBreak = false;
    } else if (isBreak(c)) {
      if (first) leadingBreak = true;
      if (last) trailingBreak = true;
      if (previousSpace) spaceBreak = true;
      previousBreak = true;
      previousSpace = false;
    } else {
      previousSpace = previousBreak = false;
    }
    precededByWhitespace = isBlankOrEnd(c);
  }
  (void)flowIndicators;
  if (leadingSpace || leadingBreak || trailingSpace || trailingBreak) a.blockPlainAllowed = false;
  if (trailingSpace) a.blockAllowed = false;
  if (breakSpace) a.blockPlainAllowed = a.singleQuotedAllowed = false;
  if (spaceBreak || special) a.blockPlainAllowed = a.singleQuotedAllowed = a.blockAllowed = false;
  if (lineBreaks) a.blockPlainAllowed = false;
  if (blockIndicators) a.blockPlainAllowed = false;
  return a;
}

// Resolution of a plain scalar by the widest set of rules any YAML reader
// applies (1.1 forms included); the writer quotes whatever this does not call
// a string.
PlainKind resolvePlain(std::string_view s) {
  if (s.empty() || s == "~" || s == "null" || s == "Null" || s == "NULL") return PlainKind::Null;
  for (const char* b : {"true", "True", "TRUE", "false", "False", "FALSE"}) {
    if (s == b) return PlainKind::Bool;
  }
  for (const char* f :
       {".inf", ".Inf", ".INF", "+.inf", "+.Inf", "+.INF", "-.inf", "-.Inf", "-.INF", ".nan", ".NaN", ".NAN"}) {
    if (s == f) return PlainKind::Float;
  }
  const char c = s.front();
  if (isDigitChar(c) || c == '+' || c == '-') {
    if (isTimestamp(s)) return PlainKind::Timestamp;
    // Underscores are dropped before the number tests, so "1_000" counts as an integer here
    // although ResolveCore calls it a string.
    std::string plain;
    for (const char ch : s) {
      if (ch != '_') plain.push_back(ch);
    }
    // The signed test covers values down to -2^63, the unsigned one those up to 2^64-1. A longer
    // decimal such as 18446744073709551616 fails both and is then a float.
    if (parsesAsInteger(plain, true) || parsesAsInteger(plain, false)) return PlainKind::Int;
    if (isYamlStyleFloat(plain)) return PlainKind::Float;
    return PlainKind::String;
  }
  if (c == '.' && isYamlStyleFloat(s)) return PlainKind::Float;
  return PlainKind::String;
}

bool allOf(std::string_view s, bool (*pred)(char)) {
  // Empty text fails, so that a bare "0x" or "+" is not taken for an integer.
  if (s.empty()) return false;
  for (const char c : s) {
    if (!pred(c)) return false;
  }
  return true;
}
bool isOctalChar(char c) { return c >= '0' && c <= '7'; }
bool isHexChar(char c) { return isDigitChar(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

}  // namespace

// Looks at the prefix alone. A leading zero means nothing in the core schema, so "010" is decimal,
// unlike in parsesAsInteger.
CoreIntBase CoreIntegerBase(std::string_view s) {
  if (util::StartsWith(s, "0o")) return CoreIntBase::Octal;
  if (util::StartsWith(s, "0x")) return CoreIntBase::Hex;
  return CoreIntBase::Decimal;
}

PlainKind ResolveCore(std::string_view s) {
  if (s.empty() || s == "~" || s == "null" || s == "Null" || s == "NULL") return PlainKind::Null;
  for (const char* b : {"true", "True", "TRUE", "false", "False", "FALSE"}) {
    if (s == b) return PlainKind::Bool;
  }
  // The prefixes are lower case and take no sign: "0X1F" and "-0x1F" end up as strings.
  if (util::StartsWith(s, "0o") && allOf(s.substr(2), isOctalChar)) return PlainKind::Int;
  if (util::StartsWith(s, "0x") && allOf(s.substr(2), isHexChar)) return PlainKind::Int;
  std::string_view unsigned_ = s;
  if (s.front() == '+' || s.front() == '-') unsigned_.remove_prefix(1);
  if (allOf(unsigned_, isDigitChar)) return PlainKind::Int;
  for (const char* f : {".inf", ".Inf", ".INF", ".nan", ".NaN", ".NAN"}) {
    // A sign goes with infinity but not with not-a-number: "-.inf" is a float, "-.nan" a string.
    if (unsigned_ == f && (unsigned_ == s || f[1] == 'i' || f[1] == 'I')) return PlainKind::Float;
  }
  if (isYamlStyleFloat(s)) return PlainKind::Float;
  return PlainKind::String;
}

namespace {

// Whether a plain scalar with this text would read as something other than a
// string: null, a boolean, an integer, a float, a timestamp, a base-60 number
// or an old YAML 1.1 boolean word.
bool resolvesToNonString(std::string_view s) {
  // No single test is enough: "0xFFFFFFFFFFFFFFFFFF" overflows in resolvePlain but is an integer
  // to ResolveCore, "12:30" is caught only as base 60, and "yes" only as an old boolean.
  return resolvePlain(s) != PlainKind::String || ResolveCore(s) != PlainKind::String || isBase60Float(s) ||
         isOldBool(s);
}

}  // namespace

ScalarStyle ChooseStringStyle(std::string_view s) {
  // U+0085, U+2028 and U+2029 are line breaks to a YAML 1.1 reader and
  // ordinary characters to a 1.2 reader; only as escapes do they read back the
  // same everywhere.
  for (const std::string_view sep : {"\xc2\x85", "\xe2\x80\xa8", "\xe2\x80\xa9"}) {
    if (s.find(sep) != std::string_view::npos) return ScalarStyle::DoubleQuoted;
  }
  const Analysis a = analyze(s);
  // A literal block is not a plain scalar, so its text needs no check for looking like a number or
  // null.
  if (s.find('\n') != std::string_view::npos) {
    return a.blockAllowed ? ScalarStyle::Literal : ScalarStyle::DoubleQuoted;
  }
  // Must come before the plain check: "123" holds no special character, so analyze alone would let
  // it be written bare and read back as a number.
  if (resolvesToNonString(s)) return ScalarStyle::DoubleQuoted;
  if (a.blockPlainAllowed) return ScalarStyle::Plain;
  return a.singleQuotedAllowed ? ScalarStyle::SingleQuoted : ScalarStyle::DoubleQuoted;
}

// Doubling the quote is the only escape this style has ("it's" becomes 'it''s'), so the text must
// be one that analyze allows to be single-quoted.
std::string SingleQuoted(std::string_view s) {
  std::string out = "'";
  for (const char c : s) {
    if (c == '\'') out += "''";
    else out.push_back(c);
  }
  return out + "'";
}

std::string DoubleQuoted(std::string_view s) {
  std::string out = "\"";
  char buf[16];
  for (size_t i = 0; i < s.size();) {
    size_t len = 0;
    const int32_t c = util::DecodeRune(s, i, len);
    if (c < 0) {
      std::snprintf(buf, sizeof buf, "\\x%02X", static_cast<unsigned char>(s[i]));
      out += buf;
      i += len;
      continue;
    }
    // isPrintable accepts U+0085, U+2028 and U+2029; the isBreak test is what gets them escaped.
    const bool escape = !isPrintable(c) || c == 0xFEFF || isBreak(c) || c == '"' || c == '\\';
    if (!escape) {
      out.append(s.substr(i, len));
      i += len;
      continue;
    }
    switch (c) {
      case 0x00: out += "\\0"; break;
      case 0x07: out += "\\a"; break;
      case 0x08: out += "\\b"; break;
      case 0x09: out += "\\t"; break;
      case 0x0A: out += "\\n"; break;
      case 0x0B: out += "\\v"; break;
      case 0x0C: out += "\\f"; break;
      case 0x0D: out += "\\r"; break;
      case 0x1B: out += "\\e"; break;
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case 0x85: out += "\\N"; break;
      case 0xA0: out += "\\_"; break;
      case 0x2028: out += "\\L"; break;
      case 0x2029: out += "\\P"; break;
      default:
        if (c <= 0xFF) std::snprintf(buf, sizeof buf, "\\x%02X", static_cast<unsigned>(c));
        else if (c <= 0xFFFF) std::snprintf(buf, sizeof buf, "\\u%04X", static_cast<unsigned>(c));
        else std::snprintf(buf, sizeof buf, "\\U%08X", static_cast<unsigned>(c));
        out += buf;
    }
    i += len;
  }
  return out + "\"";
}

std::string LiteralHeader(std::string_view s, int indentOffset) {
  std::string h = "|";
  // A reader takes the block's indentation from its first non-empty line, so leading spaces would
  // be counted as indentation without the explicit number.
  if (!s.empty() && (s.front() == ' ' || s.front() == '\n' || s.front() == '\r')) h += std::to_string(indentOffset);
  // Chooses what happens to final line breaks: "a" gives "|-", "a\n" gives "|", "a\n\n" gives
  // "|+". A lone "\n" gives "|4+" with the default offset; its size is tested first so that the
  // character before the last is not read out of bounds.
  if (s.empty() || s.back() != '\n') {
    h += "-";
  } else if (s.size() == 1 || s[s.size() - 2] == '\n') {
    h += "+";
  }
  return h;
}

}  // namespace schema
