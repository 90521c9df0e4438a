#pragma once

#include <string>
#include <vector>

namespace convert {

// Something of the flow that the exported document does not carry as it is:
// the step (by name, empty for the flow's header), the input or field
// concerned (may be empty) and what happened to it.
struct ExportNote {
  std::string step;
  std::string input;
  std::string what;
};
using ExportNotes = std::vector<ExportNote>;

}  // namespace convert
