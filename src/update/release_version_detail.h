#pragma once

// The steps of comparing versions, reachable for tests.

#include <string>

#include "update/release_version.h"

namespace update::detail {

// Reads "v1.2.3-rc1" and the like. A missing number, or one that is not a
// whole decimal integer ("1a"), counts as 0; a fourth number and beyond are
// ignored.
ParsedVersion parseVersion(std::string_view version);

}  // namespace update::detail
