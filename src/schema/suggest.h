#pragma once

#include <string>
#include <vector>

namespace schema {

// A short fix for an error text, or empty.
std::string SuggestFix(const std::string& error);

}  // namespace schema
