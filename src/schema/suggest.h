#pragma once

#include <string>
#include <vector>

namespace schema {

// A short fix for an error text, or empty.
std::string SuggestFix(const std::string& error);
// Every suggestion SuggestFix can give, in rule order.
std::vector<std::string> SuggestionTexts();

}  // namespace schema
