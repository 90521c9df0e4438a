#pragma once

// The steps of naming steps, reachable for tests.

#include <string>

#include "convert/step_ids.h"

namespace convert::detail {

// An id-safe form of a text: lower-cased, every run of characters other than
// ASCII letters and digits turned into one "_", no leading or trailing "_",
// and "_" in front of a leading digit.
std::string slugifyID(std::string_view text);

}  // namespace convert::detail
