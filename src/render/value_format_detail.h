#pragma once

// The steps of the value formatters, reachable for tests and fuzzing.

#include <string>
#include <string_view>
#include <vector>

namespace render::detail {

struct QueryToken {
  std::string Kind;  // "cond", "AND", "OR" or "NQ"
  std::string Text;
};
// Splits an encoded query at its ^, ^OR and ^NQ joints.
std::vector<QueryToken> tokenizeEncodedQuery(std::string_view query);
// One condition ("priority<=2") in words ("priority <= 2"), or the condition unchanged.
std::string formatQueryCondition(std::string_view condition);
// The display text of one {"display": ...} object, or "".
std::string tryExtractDisplay(std::string_view objectText);

}  // namespace render::detail
