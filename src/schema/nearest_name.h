#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace schema {

// The name nearest to a misspelt one: compared in lower case, at an edit
// distance below min(3, length / 2 + 1); among equally near names the first
// listed wins. Empty when none is near enough.
std::string closestName(const std::string& text, const std::vector<std::string_view>& names);
// The name nearest to `text` among `names`, however far, compared in lower
// case; among equally near names the first listed wins. Empty when `names` is.
std::string nearestName(const std::string& text, const std::vector<std::string>& names);
// The same over the keys of an alias table.
std::string closestAlias(const std::string& text, const std::map<std::string, std::string>& aliases);

}  // namespace schema
