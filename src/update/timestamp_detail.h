#pragma once

// The steps of writing timestamps, reachable for tests.

#include <string>

#include "update/timestamp.h"

namespace update::detail {

// `t` as an RFC 3339 date and time in whole seconds with the given UTC offset
// ("Z" for UTC), such as "2026-04-16T14:46:16+02:00".
std::string formatRFC3339(TimePoint t, long utcOffsetSeconds);

}  // namespace update::detail
