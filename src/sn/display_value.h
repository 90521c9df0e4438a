#pragma once

#include <string>

namespace sn {

// One Table API field: the stored value and the value as ServiceNow shows it.
struct DisplayValue {
  std::string Value;
  std::string DisplayValue;

  // The display value when it is not empty, else the stored value.
  const std::string& String() const { return DisplayValue.empty() ? Value : DisplayValue; }
};

}  // namespace sn
