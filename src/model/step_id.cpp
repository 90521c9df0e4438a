/*
 * Matches text against the 8-4-4-4-12 UUID layout, character by character from the start; a match
 * returns 36, and whatever follows is not looked at.
 */
#include "model/step_id.h"

namespace model {

size_t MatchStepID(std::string_view text) {
  static constexpr int kGroups[] = {8, 4, 4, 4, 12};
  size_t i = 0;
  for (int g = 0; g < 5; ++g) {
    if (g > 0) {
      if (i >= text.size() || text[i] != '-') return 0;
      ++i;
    }
    for (int k = 0; k < kGroups[g]; ++k, ++i) {
      if (i >= text.size()) return 0;
      const char c = text[i];
      if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return 0;
    }
  }
  return i;
}

}  // namespace model
