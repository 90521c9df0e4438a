#pragma once

#include <string>

#include "cli/io.h"

namespace cli {

// Writes the JSON error object (output "json") or "Error: <message>"; returns exit code 1.
int exitError(Io& io, const std::string& output, const std::string& message);

}  // namespace cli
