// The language reference that validation messages and templates point to
// exists, and every section a fix suggestion cites is one of its headings.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <set>
#include <sstream>

#include "schema/flow_def_reader.h"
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
  const auto suggestions = schema::detail::suggestionTexts();
  ASSERT_FALSE(suggestions.empty());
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
