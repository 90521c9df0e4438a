#pragma once

#include <string>

namespace schema {

// A starter flow definition: the subflow template for kind "subflow", the flow
// template otherwise, with the name filled in.
std::string GenerateTemplate(const std::string& kind, const std::string& name);

}  // namespace schema
