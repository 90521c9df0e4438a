/*
 * Backs reads of an empty SparseString with one shared static string, and streams its text.
 */
#include "util/sparse_string.h"

#include <ostream>

namespace util {

const std::string& SparseString::empty_() {
  static const std::string empty;
  return empty;
}

std::ostream& operator<<(std::ostream& os, const SparseString& s) { return os << s.str(); }

}  // namespace util
