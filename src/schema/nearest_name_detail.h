#pragma once

// The distance the name search measures, reachable for tests.

#include <string>

namespace schema::detail {

// Levenshtein distance counted on bytes.
int editDistance(const std::string& a, const std::string& b);

}  // namespace schema::detail
