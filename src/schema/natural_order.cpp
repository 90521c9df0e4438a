#include "schema/natural_order.h"

#include <utf8proc.h>

#include <vector>

#include "util/text.h"

namespace schema {

namespace {

bool isLetter(int32_t c) {
  switch (utf8proc_category(c)) {
    case UTF8PROC_CATEGORY_LU:
    case UTF8PROC_CATEGORY_LL:
    case UTF8PROC_CATEGORY_LT:
    case UTF8PROC_CATEGORY_LM:
    case UTF8PROC_CATEGORY_LO: return true;
    default: return false;
  }
}

bool isDigit(int32_t c) {
  if (c >= '0' && c <= '9') return true;
  return c > 0x7f && utf8proc_category(c) == UTF8PROC_CATEGORY_ND;
}

// The value of a decimal digit. Unicode assigns decimal digits in runs of ten
// from zero to nine, so a digit's value is its distance from the start of its
// run of digits, modulo ten (some runs hold several sets back to back).
int digitValue(int32_t c) {
  if (c >= '0' && c <= '9') return c - '0';
  int32_t first = c;
  while (first > 0 && utf8proc_category(first - 1) == UTF8PROC_CATEGORY_ND) --first;
  return (c - first) % 10;
}

// A key cut into tokens: a maximal run of digits, or a single other character.
struct Token {
  enum class Kind { Number, Other, Letter } kind;
  size_t begin, end;  // code points [begin, end) of the key
};

std::vector<Token> tokenize(const std::vector<int32_t>& cps) {
  std::vector<Token> out;
  for (size_t i = 0; i < cps.size();) {
    if (isDigit(cps[i])) {
      size_t j = i;
      while (j < cps.size() && isDigit(cps[j])) ++j;
      out.push_back({Token::Kind::Number, i, j});
      i = j;
      continue;
    }
    out.push_back({isLetter(cps[i]) ? Token::Kind::Letter : Token::Kind::Other, i, i + 1});
    ++i;
  }
  return out;
}

std::vector<int32_t> runes(std::string_view s) {
  std::vector<int32_t> out;
  for (size_t i = 0; i < s.size();) {
    size_t len = 0;
    const int32_t cp = util::DecodeRune(s, i, len);
    out.push_back(cp < 0 ? 0xFFFD : cp);
    i += len;
  }
  return out;
}

// Compares two runs of digits as numbers without converting them: first by
// the count of digits after the leading zeros, then digit by digit; equal
// numbers by run length (fewer leading zeros first), then by code point.
int compareNumbers(const std::vector<int32_t>& a, Token ta, const std::vector<int32_t>& b, Token tb) {
  size_t as = ta.begin, bs = tb.begin;
  while (as < ta.end && digitValue(a[as]) == 0) ++as;
  while (bs < tb.end && digitValue(b[bs]) == 0) ++bs;
  const size_t alen = ta.end - as, blen = tb.end - bs;
  if (alen != blen) return alen < blen ? -1 : 1;
  for (size_t i = 0; i < alen; ++i) {
    const int ad = digitValue(a[as + i]), bd = digitValue(b[bs + i]);
    if (ad != bd) return ad < bd ? -1 : 1;
  }
  const size_t arun = ta.end - ta.begin, brun = tb.end - tb.begin;
  if (arun != brun) return arun < brun ? -1 : 1;
  for (size_t i = 0; i < arun; ++i) {
    if (a[ta.begin + i] != b[tb.begin + i]) return a[ta.begin + i] < b[tb.begin + i] ? -1 : 1;
  }
  return 0;
}

// Where a token sorts among the kinds that can differ at one place. Right
// after a number a letter comes before other characters; elsewhere other
// characters come first, then numbers, then letters.
int rank(Token::Kind k, bool afterNumber) {
  switch (k) {
    case Token::Kind::Letter: return afterNumber ? 0 : 2;
    case Token::Kind::Other: return afterNumber ? 1 : 0;
    case Token::Kind::Number: return 1;
  }
  return 0;
}

}  // namespace

bool NaturalLess(std::string_view as, std::string_view bs) {
  const auto a = runes(as), b = runes(bs);
  const auto ta = tokenize(a), tb = tokenize(b);
  bool afterNumber = false;
  for (size_t i = 0; i < ta.size() && i < tb.size(); ++i) {
    const Token x = ta[i], y = tb[i];
    int c = 0;
    if (x.kind == Token::Kind::Number && y.kind == Token::Kind::Number) {
      c = compareNumbers(a, x, b, y);
    } else if (x.kind != y.kind) {
      c = rank(x.kind, afterNumber) < rank(y.kind, afterNumber) ? -1 : 1;
    } else if (a[x.begin] != b[y.begin]) {
      c = a[x.begin] < b[y.begin] ? -1 : 1;
    }
    if (c != 0) return c < 0;
    afterNumber = x.kind == Token::Kind::Number;
  }
  if (ta.size() != tb.size()) return ta.size() < tb.size();
  // Keys that differ only in invalid UTF-8 (each read as U+FFFD) keep the
  // order of their bytes, so no two different keys are ever equal.
  return as < bs;
}

}  // namespace schema
