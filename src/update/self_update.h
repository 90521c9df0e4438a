#pragma once

#include <ostream>
#include <string>

#include "update/settings.h"
#include "util/error.h"

namespace update {

// Downloads the latest release into a temporary file, verifies its signature,
// checks that it starts, and stages it beside the running executable (which is
// never modified); then writes the command that completes the swap. Progress
// goes to `log`. An interrupt (Ctrl+C) ends it at once. The temporary file is
// removed whatever the outcome.
util::Status SelfUpdate(const std::string& version, const std::string& edition, std::ostream& log,
                        const Settings& settings);

}  // namespace update
