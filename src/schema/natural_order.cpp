#include "schema/natural_order.h"

#include <utf8proc.h>

#include <vector>

#include "util/text.h"

namespace schema {

namespace {

std::vector<int32_t> runes(std::string_view s) {
  std::vector<int32_t> out;
  for (size_t i = 0; i < s.size();) {
    size_t len = 0;
    int32_t cp = util::DecodeRune(s, i, len);
    out.push_back(cp < 0 ? 0xFFFD : cp);
    i += len;
  }
  return out;
}

bool isLetter(int32_t c) {
  switch (utf8proc_category(c)) {
    case UTF8PROC_CATEGORY_LU: case UTF8PROC_CATEGORY_LL: case UTF8PROC_CATEGORY_LT:
    case UTF8PROC_CATEGORY_LM: case UTF8PROC_CATEGORY_LO:
      return true;
    default:
      return false;
  }
}

bool isDigit(int32_t c) {
  if (c >= '0' && c <= '9') return true;
  return c > 0x7f && utf8proc_category(c) == UTF8PROC_CATEGORY_ND;
}

int64_t digitValue(int32_t c) { return c >= '0' && c <= '9' ? c - '0' : 0; }

}  // namespace

bool NaturalLess(std::string_view as, std::string_view bs) {
  const auto a = runes(as), b = runes(bs);
  bool digits = false;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
    if (a[i] == b[i]) {
      digits = isDigit(a[i]);
      continue;
    }
    const bool al = isLetter(a[i]), bl = isLetter(b[i]);
    if (al && bl) return a[i] < b[i];
    if (al || bl) return digits ? al : bl;
    int64_t an = 0, bn = 0;
    if (a[i] == '0' || b[i] == '0') {
      // Leading zeros only count as digits of a number already started.
      for (size_t j = i; j-- > 0 && isDigit(a[j]);) {
        if (a[j] != '0') {
          an = 1;
          bn = 1;
          break;
        }
      }
    }
    size_t ai = i, bi = i;
    for (; ai < a.size() && isDigit(a[ai]); ++ai) an = an * 10 + digitValue(a[ai]);
    for (; bi < b.size() && isDigit(b[bi]); ++bi) bn = bn * 10 + digitValue(b[bi]);
    if (an != bn) return an < bn;
    if (ai != bi) return ai < bi;
    return a[i] < b[i];
  }
  return a.size() < b.size();
}

}  // namespace schema
