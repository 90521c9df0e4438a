#pragma once

#include "cli/io.h"
#include "cli/options.h"

namespace cli {

// Colour, decided here once for every command. The flow's views and the
// validate report colour unless --no-color, a non-empty NO_COLOR or JSON
// output turns it off.
bool ColourWanted(const Io& io, const Options& options);

// The program's own reports on standard output (differences, plans, the
// results of create and update) are read by people only on a terminal: in a
// file or a pipe their colour codes would be noise, so they need one besides.
bool ReportColour(const Io& io, const Options& options);

}  // namespace cli
