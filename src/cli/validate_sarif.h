#pragma once

#include <string>
#include <vector>

#include "cli/validate_report.h"

namespace cli {

// The program as a report names it.
struct ReportTool {
  std::string name, version;
  std::string informationUri;  // absolute; left out when empty
};

// The reports as one SARIF 2.1.0 log, compact JSON: one run whose driver has a
// rule for every kind of problem (its code as id, its help citing the
// language reference) and a result for every problem of every file, at the
// file as given and the line and column of the record it is about (the
// region is left out where the place is not known). Warnings that do not
// count as problems are results of level "warning", at their keys.
std::string SarifReport(const std::vector<FileReport>& reports, const ReportTool& tool);

}  // namespace cli
