#pragma once

#include <string>
#include <vector>

#include "cli/validate_report.h"

namespace cli {

// The reports as a JUnit XML document: one test suite, one test case per
// file (named by its path as given), and for a file with problems one
// <failure> whose text lists them, one a line, as "line:column [code]
// message" (the place left out where it is not known). Warnings that do not
// count as problems go to the test case's <system-out>, each as "warning "
// and the same line.
std::string JunitReport(const std::vector<FileReport>& reports);

}  // namespace cli
