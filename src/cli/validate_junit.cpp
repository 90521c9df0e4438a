/*
 * Builds JUnit XML from finished file reports by appending to one string. The totals are counted
 * before any test case is written, so the conditions used for counting must stay in step with
 * those that later choose between an error and a failure element. Paths and messages go through
 * XmlEscape as they are appended.
 */
#include "cli/validate_junit.h"

#include <algorithm>

#include "schema/problem_kind.h"
#include "util/xml_text.h"

namespace cli {

namespace {

constexpr const char* kSuite = "tavrine validate";

// "line:column [code] message": the place left out where it is not known.
std::string problemLine(const schema::SourcePos& pos, schema::ProblemKind kind, const std::string& message) {
  std::string line;
  if (pos.line > 0) line = std::to_string(pos.line) + ":" + std::to_string(pos.column) + " ";
  return line + "[" + std::string(schema::InfoOf(kind).code) + "] " + message;
}

// Holds only when the file itself failed. Text that was read but did not parse has another
// ReadFailure value and is reported as a failure.
bool isError(const FileReport& r) { return r.unread == schema::ReadFailure::File; }

}  // namespace

std::string JunitReport(const std::vector<FileReport>& reports) {
  using util::XmlEscape;
  // A file that could not be read was not checked: an error of the run, as
  // JUnit counts a test that could not run, not a failure of the file.
  const auto errors = std::count_if(reports.begin(), reports.end(), isError);
  // A file in error has a problem too, so it is taken out here to keep the counts apart: three
  // reports, one unreadable and one with problems, give tests 3, failures 1, errors 1.
  const auto failures =
      std::count_if(reports.begin(), reports.end(), [](const FileReport& r) { return !r.valid() && !isError(r); });
  const std::string counts = " tests=\"" + std::to_string(reports.size()) + "\" failures=\"" +
                             std::to_string(failures) + "\" errors=\"" + std::to_string(errors) + "\"";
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
    if (isError(r)) {
      // front() needs at least one problem; a file that could not be read carries its reason as
      // one.
      const std::string& why = r.problems.front().message;
      out += "      <error type=\"unreadable\" message=\"" + XmlEscape(why) + "\">" + XmlEscape(why) + "</error>\n";
    } else if (!r.valid()) {
      const std::string summary = std::to_string(r.problems.size()) + " validation error(s) found";
      out += "      <failure type=\"validation\" message=\"" + XmlEscape(summary) + "\">";
      for (size_t i = 0; i < r.problems.size(); ++i) {
        if (i > 0) out += "\n";
        const schema::Problem& p = r.problems[i];
        std::string line = problemLine(p.pos, p.kind, p.message);
        if (!p.suggestion.empty()) line += " (fix: " + p.suggestion + ")";
        out += XmlEscape(line);
      }
      out += "</failure>\n";
    }
    if (!r.warnings.empty()) {
      out += "      <system-out>";
      for (size_t i = 0; i < r.warnings.size(); ++i) {
        if (i > 0) out += "\n";
        const schema::ReadWarning& w = r.warnings[i];
        out += XmlEscape("warning " + problemLine(w.pos, schema::ProblemKind::UnknownKey, w.message));
      }
      out += "</system-out>\n";
    }
    out += "    </testcase>\n";
  }
  out += "  </testsuite>\n</testsuites>\n";
  return out;
}

}  // namespace cli
