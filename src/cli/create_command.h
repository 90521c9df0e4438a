#pragma once

#include "cli/handlers.h"
#include "cli/io.h"

namespace cli {

// --create FILE: checks the definition offline, looks up the names it uses
// on the instance, plans the new flow's records and, unless it is a dry run,
// writes them all or none. Returns the exit code.
int runCreate(Io& io, const WriteHandlerArgs& args);

}  // namespace cli
