#pragma once

// The steps of validation, reachable for tests.

#include <string>
#include <vector>

namespace schema::detail {

// The step ids named by "$<id>" in a text, reserved roots left out.
std::vector<std::string> extractStepPillRefs(const std::string& text);

}  // namespace schema::detail
