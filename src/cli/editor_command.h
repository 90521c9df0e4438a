#pragma once

#include <string>

#include "cli/io.h"
#include "util/context.h"

namespace cli {

// Serves the flow definition editor on `addr` ("[host]:port") until `ctx` is
// cancelled (Ctrl+C); returns the exit code.
int runEditor(Io& io, const util::Context& ctx, const std::string& addr);

}  // namespace cli
