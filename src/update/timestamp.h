#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

namespace update {

using TimePoint = std::chrono::system_clock::time_point;

// `t` in the local time zone.
std::string formatLocalRFC3339(TimePoint t);

// Reads an RFC 3339 date and time (fractional seconds allowed); nothing when
// the text is not one.
std::optional<TimePoint> parseRFC3339(std::string_view text);

}  // namespace update
