#pragma once

#include <istream>

#include "cli/io.h"
#include "cli/options.h"

namespace cli {

// Serves the language server protocol over `in` (standard input) and io.out
// until the client exits or goes away; returns the exit code. With
// --instance, the instance's action and subflow names are read first, once,
// for completion.
int runLsp(Io& io, std::istream& in, const Options& options);

}  // namespace cli
