/*
 * Finds the listed name nearest to a misspelt word. Both searches lower the word, measure it
 * against each name with detail::editDistance and replace the best only by a strictly nearer name,
 * which is why ties go to the first; closestName starts from a bound, nearestName from none.
 * closestAlias passes a map's keys to closestName.
 */
#include "schema/nearest_name.h"
#include "schema/nearest_name_detail.h"

#include <algorithm>

#include "util/text.h"

namespace schema {

int detail::editDistance(const std::string& a, const std::string& b) {
  if (a.empty()) return static_cast<int>(b.size());
  if (b.empty()) return static_cast<int>(a.size());
  std::vector<int> prev(b.size() + 1), cur(b.size() + 1);
  for (size_t j = 0; j <= b.size(); ++j) prev[j] = static_cast<int>(j);
  for (size_t i = 1; i <= a.size(); ++i) {
    cur[0] = static_cast<int>(i);
    for (size_t j = 1; j <= b.size(); ++j) {
      const int cost = a[i - 1] == b[j - 1] ? 0 : 1;
      cur[j] = std::min({prev[j - 1] + cost, prev[j] + 1, cur[j - 1] + 1});
    }
    // After the swap prev holds the row just finished, so the result is read from prev, not cur.
    std::swap(prev, cur);
  }
  return prev[b.size()];
}

std::string closestName(const std::string& text, const std::vector<std::string_view>& names) {
  const std::string lowered = util::ToLower(text);
  // A length of 2 gives 2 / 2 + 1 = 2, so one edit is allowed; from length 4 on the bound is 3,
  // two edits.
  int bound = std::min<int>(3, static_cast<int>(lowered.size()) / 2 + 1);
  std::string best;
  for (const std::string_view name : names) {
    // Names are compared as listed, so a capital in one counts as an edit.
    const int d = detail::editDistance(lowered, std::string(name));
    if (d < bound) {
      best = name;
      bound = d;
    }
  }
  return best;
}

std::string closestAlias(const std::string& text, const std::map<std::string, std::string>& aliases) {
  std::vector<std::string_view> names;  // ascending byte order: ties go to the first alias
  names.reserve(aliases.size());
  for (const auto& entry : aliases) names.push_back(entry.first);
  return closestName(text, names);
}

std::string nearestName(const std::string& text, const std::vector<std::string>& names) {
  std::string best;
  int bestDistance = -1;
  const std::string lowered = util::ToLower(text);
  for (const auto& name : names) {
    const int d = detail::editDistance(lowered, util::ToLower(name));
    if (bestDistance < 0 || d < bestDistance) {
      bestDistance = d;
      best = name;
    }
  }
  return best;
}

}  // namespace schema
