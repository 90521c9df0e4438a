#include "cli/validate_junit.h"

#include <algorithm>

#include "schema/problem_kind.h"
#include "util/xml_text.h"

namespace cli {

namespace {

constexpr const char* kSuite = "tavrine validate";

std::string problemLine(const schema::Problem& p) {
  std::string line;
  if (p.pos.line > 0) {
    line = std::to_string(p.pos.line) + ":" + std::to_string(p.pos.column) + " ";
  }
  line += "[" + std::string(schema::InfoOf(p.kind).code) + "] " + p.message;
  if (!p.suggestion.empty()) line += " (fix: " + p.suggestion + ")";
  return line;
}

}  // namespace

std::string JunitReport(const std::vector<FileReport>& reports) {
  using util::XmlEscape;
  const auto failures = std::count_if(reports.begin(), reports.end(), [](const FileReport& r) { return !r.valid(); });
  const std::string counts =
      " tests=\"" + std::to_string(reports.size()) + "\" failures=\"" + std::to_string(failures) + "\" errors=\"0\"";
  std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
  out += "<testsuites name=\"" + std::string(kSuite) + "\"" + counts + ">\n";
  out += "  <testsuite name=\"" + std::string(kSuite) + "\"" + counts + " skipped=\"0\">\n";
  for (const auto& r : reports) {
    out += "    <testcase classname=\"validate\" name=\"" + XmlEscape(r.path) + "\"";
    if (r.valid() && r.warnings.empty()) {
      out += "/>\n";
      continue;
    }
    out += ">\n";
    if (!r.valid()) {
      const std::string summary = std::to_string(r.problems.size()) + " validation error(s) found";
      out += "      <failure type=\"validation\" message=\"" + XmlEscape(summary) + "\">";
      for (size_t i = 0; i < r.problems.size(); ++i) {
        if (i > 0) out += "\n";
        out += XmlEscape(problemLine(r.problems[i]));
      }
      out += "</failure>\n";
    }
    if (!r.warnings.empty()) {
      out += "      <system-out>";
      for (size_t i = 0; i < r.warnings.size(); ++i) {
        if (i > 0) out += "\n";
        out += XmlEscape("warning [" + std::string(schema::InfoOf(schema::ProblemKind::UnknownKey).code) + "] " +
                         r.warnings[i]);
      }
      out += "</system-out>\n";
    }
    out += "    </testcase>\n";
  }
  out += "  </testsuite>\n</testsuites>\n";
  return out;
}

}  // namespace cli
