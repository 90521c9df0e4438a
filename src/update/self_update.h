#pragma once

#include <string>

#include "util/error.h"

namespace update {

// Downloads, verifies and stages the latest release beside the running executable.
util::Status SelfUpdate(const std::string& version, const std::string& edition);

}  // namespace update
