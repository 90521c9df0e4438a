#pragma once

#include <cstddef>
#include <string_view>

namespace model {

// The length of the lower-case hexadecimal UUID at the start of `text`, or 0.
size_t MatchStepID(std::string_view text);

}  // namespace model
