#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "schema/yaml_tree.h"

namespace schema {

// Conversions of loosely typed YAML values, used when reading input values.
// A value is read as the YAML 1.2 core schema sees it: unquoted 5 is the
// integer 5, unquoted true the boolean, quoted text is always text.
std::string toString(const YamlTree& t, int node);
int64_t toInt(const YamlTree& t, int node);
// The same for a scalar's text; `plain` for an untagged plain scalar.
std::string toString(std::string_view text, bool plain);
int64_t toInt(std::string_view text, bool plain);
// Keys in ascending byte order, "key=value" joined by "^", "^" in values as "\^".
std::string mapToEncodedQuery(const YamlTree& t, int mapping);
// The value of a plain scalar that the YAML 1.2 core schema reads as an
// integer; false for any other text and for integers beyond 64 bits.
bool CoreInteger(std::string_view text, int64_t& out);
// The value of a plain scalar that the YAML 1.2 core schema reads as a float.
bool CoreFloat(std::string_view text, double& out);
// A mapping key as text: a scalar key exactly as written.
std::string keyText(const YamlTree& t, int key);

}  // namespace schema
