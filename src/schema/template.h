#pragma once

#include <string>

#include "util/error.h"

namespace schema {

// A starter flow definition: the subflow template for kind "subflow", the flow
// template otherwise, with the name filled in. It never fails.
util::Result<std::string> GenerateTemplate(const std::string& kind, const std::string& name);
std::string generateFlowTemplate(const std::string& name);
std::string generateSubflowTemplate(const std::string& name);

}  // namespace schema
