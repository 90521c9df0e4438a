/*
 * An empty NO_COLOR counts as unset, and ReportColour only narrows what ColourWanted allows.
 */
#include "cli/colour.h"

namespace cli {

bool ColourWanted(const Io& io, const Options& o) {
  return !o.noColor && io.getenv("NO_COLOR").empty() && !o.JsonOutput();
}

bool ReportColour(const Io& io, const Options& o) { return ColourWanted(io, o) && io.outIsTerminal; }

}  // namespace cli
