#pragma once

#include <string>
#include <string_view>

namespace render {

// Display names of ServiceNow's internal field types.
std::string typeLabel(std::string_view t);
std::string typeDisplay(std::string_view t, std::string_view base);

}  // namespace render
