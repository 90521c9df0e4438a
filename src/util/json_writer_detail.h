#pragma once

// The writer's number form on its own, reachable for tests.

#include <string>

namespace util::detail {

// The shortest decimal form of `v` that reads back as the same number.
std::string formatJsonNumber(double v);

}  // namespace util::detail
