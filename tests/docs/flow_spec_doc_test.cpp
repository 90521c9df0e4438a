// The language reference that validation messages and templates point to
// exists, and every section a fix suggestion cites is one of its headings.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "schema/flow_def_reader.h"
#include "schema/problem_kind.h"
#include "schema/suggest.h"
#include "schema/suggest_detail.h"
#include "schema/template.h"
#include "schema/validate.h"
#include "support/test_support.h"

namespace {

const char* const kReference = "docs/spec/FLOW_SPEC.md";

// Section numbers of the reference's headings ("## 5 Steps", "### 5.13 Set ...").
std::set<std::string> headingNumbers() {
  std::set<std::string> numbers;
  std::istringstream in(testsupport::ReadFile(testsupport::SourcePath(kReference)));
  const std::regex heading(R"(^#{2,4} (\d+(?:\.\d+)*) \S)");
  std::string line;
  std::smatch m;
  while (std::getline(in, line)) {
    if (std::regex_search(line, m, heading)) numbers.insert(m[1]);
  }
  return numbers;
}

// The section numbers a text cites: "[§5.5]", "[§1, §2]".
std::vector<std::string> citedSections(const std::string& text) {
  std::vector<std::string> cited;
  const std::regex ref(R"(§(\d+(?:\.\d+)*))");
  for (std::sregex_iterator it(text.begin(), text.end(), ref), end; it != end; ++it) {
    cited.push_back((*it)[1]);
  }
  return cited;
}

TEST(FlowSpecDocTest, EverySectionASuggestionCitesIsAHeading) {
  const auto headings = headingNumbers();
  ASSERT_FALSE(headings.empty());
  auto suggestions = schema::detail::suggestionTexts();
  ASSERT_FALSE(suggestions.empty());
  // The fixes of the kinds no suggestion rule names, shown in reports.
  for (const auto& k : schema::ProblemKinds()) suggestions.emplace_back(k.help);
  size_t citations = 0;
  for (const auto& text : suggestions) {
    for (const auto& section : citedSections(text)) {
      ++citations;
      EXPECT_TRUE(headings.count(section))
          << "§" << section << " cited by \"" << text << "\" is not a heading of " << kReference;
    }
  }
  EXPECT_GT(citations, 0u);
}

// Section 9 lists every problem code once, as the first cell of a table
// row, and no code this build does not have.
TEST(FlowSpecDocTest, SectionNineListsEveryProblemCode) {
  const std::string doc = testsupport::ReadFile(testsupport::SourcePath(kReference));
  const size_t from = doc.find("## 9 "), to = doc.find("## 10 ");
  ASSERT_NE(from, std::string::npos);
  const std::string section = doc.substr(from, to - from);
  std::map<std::string, int> rows;
  const std::regex row(R"((?:^|\n)\| (TV\d{3}) \|)");
  for (std::sregex_iterator it(section.begin(), section.end(), row), end; it != end; ++it) ++rows[(*it)[1]];
  std::set<std::string> known;
  for (const auto& k : schema::ProblemKinds()) {
    known.insert(std::string(k.code));
    EXPECT_EQ(rows[std::string(k.code)], 1) << k.code << " in section 9 of " << kReference;
  }
  for (const auto& [code, count] : rows) EXPECT_TRUE(known.count(code)) << code << " is not a code of this build";
}

TEST(FlowSpecDocTest, TemplatesPointToTheReferenceAndCiteOnlyItsSections) {
  const auto headings = headingNumbers();
  for (const char* kind : {"flow", "subflow"}) {
    const std::string text = schema::GenerateTemplate(kind, "X");
    EXPECT_NE(text.find(kReference), std::string::npos) << kind;
    for (const auto& section : citedSections(text)) EXPECT_TRUE(headings.count(section)) << section;
  }
  EXPECT_TRUE(std::filesystem::is_regular_file(testsupport::SourcePath(kReference)));
}

// The reference's own examples are valid definitions.
TEST(FlowSpecDocTest, ExampleDocumentsInTheReferenceValidate) {
  const std::string doc = testsupport::ReadFile(testsupport::SourcePath(kReference));
  const std::string examples = doc.substr(doc.find("## 10 Examples"));
  size_t pos = 0, checked = 0;
  while ((pos = examples.find("```yaml\n", pos)) != std::string::npos) {
    pos += 8;
    const size_t end = examples.find("```", pos);
    const std::string yaml = examples.substr(pos, end - pos);
    auto def = schema::Parse(yaml);
    ASSERT_TRUE(def) << def.error().message();
    auto errors = schema::Validate(*def);
    const auto pills = schema::ValidatePillRefs(*def);
    errors.insert(errors.end(), pills.begin(), pills.end());
    EXPECT_TRUE(errors.empty()) << errors.front() << "\nin\n" << yaml;
    ++checked;
  }
  EXPECT_GT(checked, 0u);
}

}  // namespace
