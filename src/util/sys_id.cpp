/*
 * Checks the length first, then each character; "A" to "F" are refused.
 */
#include "util/sys_id.h"

namespace util {

bool IsSysID(std::string_view s) {
  if (s.size() != 32) return false;
  for (const char c : s) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

}  // namespace util
