#pragma once

#include <string>

#include "util/error.h"

namespace schema {

// A starter flow definition of the given type ("flow" or "subflow") and name.
util::Result<std::string> GenerateTemplate(const std::string& type, const std::string& name);

}  // namespace schema
