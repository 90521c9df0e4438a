#pragma once

#include <cstdint>
#include <string>

#include "schema/yaml_tree.h"

namespace schema {

// Conversions of loosely typed YAML values, used when reading input values.
// A value is read as a reader of the plain form would see it: unquoted 5 is
// the integer 5, unquoted true the boolean, quoted text is always text.
std::string toString(const YamlTree& t, int node);
int64_t toInt(const YamlTree& t, int node);
// Keys in ascending byte order, "key=value" joined by "^", "^" in values as "\^".
std::string mapToEncodedQuery(const YamlTree& t, int mapping);
// A mapping key as text: a scalar key exactly as written.
std::string keyText(const YamlTree& t, int key);

// The shortest text of a number in the plain default form (1e+06, 0.5, 100).
std::string FormatPlainFloat(double v);

}  // namespace schema
