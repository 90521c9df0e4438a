#pragma once

// Small builders for record fixtures.

#include <string>

#include "sn/display_value.h"

namespace testsupport {

inline sn::DisplayValue V(const std::string& value) { return sn::DisplayValue{value, ""}; }
inline sn::DisplayValue VD(const std::string& value, const std::string& display) {
  return sn::DisplayValue{value, display};
}

// Base64 of gzip of `text`, as instances store step values.
std::string Compress(const std::string& text, int members = 1);

}  // namespace testsupport
