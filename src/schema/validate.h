#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "schema/flow_def.h"

namespace schema {

// The structural pass: every problem of the document, in a fixed order.
std::vector<std::string> Validate(const FlowDef& def);
// The data-pill pass: "$<step_id>" references to steps not defined before.
std::vector<std::string> ValidatePillRefs(const FlowDef& def);

// The alias nearest to a misspelt action name, or empty.
std::string closestAlias(const std::string& text, const std::map<std::string, std::string>& aliases);
// The name nearest to a misspelt one, by the rule of closestAlias; among
// equally near names the first listed wins.
std::string closestName(const std::string& text, const std::vector<std::string_view>& names);
// Levenshtein distance counted on bytes.
int editDistance(const std::string& a, const std::string& b);
// The step ids named by "$<id>" in a text, reserved roots left out.
std::vector<std::string> extractStepPillRefs(const std::string& text);

// The deepest nesting of step lists that is examined.
constexpr int kMaxNestingDepth = 50;

// A short fix for an error text, or empty.
std::string SuggestFix(const std::string& error);
// Every suggestion SuggestFix can give, in rule order.
std::vector<std::string> SuggestionTexts();

}  // namespace schema
