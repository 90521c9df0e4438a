#pragma once

// The list of fixes, reachable for the test that holds the language reference to it.

#include <string>
#include <vector>

namespace schema::detail {

// Every suggestion SuggestFix can give, in rule order.
std::vector<std::string> suggestionTexts();

}  // namespace schema::detail
