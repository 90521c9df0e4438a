#pragma once

#include <nlohmann/json_fwd.hpp>
#include <string>

#include "util/error.h"

namespace sn {

// One Table API field: the stored value and the value as ServiceNow shows it.
struct DisplayValue {
  std::string Value;
  std::string DisplayValue;

  // The display value when it is not empty, else the stored value.
  const std::string& String() const { return DisplayValue.empty() ? Value : DisplayValue; }
};

// Reads one field: {"value","display_value"}, a bare string, or null.
util::Status DecodeDisplayValue(const nlohmann::json& j, DisplayValue& out);

}  // namespace sn
