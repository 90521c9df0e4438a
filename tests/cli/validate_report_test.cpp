// The validate command's reports for CI: SARIF and JUnit XML. Their schema
// and XML well-formedness are checked by tests/cli/check_validate_reports.py.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>

#include "editor/check.h"
#include "schema/problem_kind.h"
#include "support/test_support.h"

namespace {

// Gives a test its own scratch directory, made before the body and removed after it. The prefix
// differs from ValidateFixture's, so tests of the same name in the two fixtures do not share a
// directory.
struct ReportFixture : ::testing::Test {
  std::filesystem::path dir;
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() / ("tavrine-report-" + std::to_string(::getpid()) + "-" +
                                                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::string file(const std::string& name, const std::string& text) {
    const auto p = dir / name;
    std::ofstream(p, std::ios::binary) << text;
    return p.string();
  }
};

const char* const kGood = "name: One\ntrigger: {type: daily}\nsteps: [{end: e}]\n";
// Gives three errors, at 4:5, 5:5 and 6:14, and one warning at 2:24 for the key tabel. The
// trailing numbers are the document's own lines. Several tests below expect these positions, so an
// inserted line or a changed indent breaks them.
const char* const kBad =
    "name: Two\n"                          // 1
    "trigger: {type: daily, tabel: x}\n"   // 2
    "steps:\n"                             // 3
    "  - action: lookup_recrd\n"           // 4
    "  - if: x\n"                          // 5
    "    inputs: {operator: contains}\n";  // 6

TEST_F(ReportFixture, SarifHasARulePerKindAndAResultPerProblem) {
  const std::string good = file("good.yaml", kGood), bad = file("bad one.yaml", kBad);
  const std::string broken = file("broken.yaml", "name: [unclosed\n");
  auto r = testsupport::RunBinary({"--validate", good, bad, broken, "--output", "sarif"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, "");
  const auto log = nlohmann::json::parse(r.out);
  EXPECT_EQ(log["version"], "2.1.0");
  ASSERT_EQ(log["runs"].size(), 1u);
  const auto& run = log["runs"][0];
  EXPECT_EQ(run["tool"]["driver"]["name"], "tavrine");
  EXPECT_FALSE(run["tool"]["driver"]["version"].get<std::string>().empty());
  const auto& rules = run["tool"]["driver"]["rules"];
  ASSERT_EQ(rules.size(), schema::ProblemKinds().size());
  for (const auto& k : schema::ProblemKinds()) {
    // The numeric value of a kind is the index of its rule, so the rules have to be written in
    // that order. The sizes are asserted equal beforehand.
    const auto& rule = rules[static_cast<size_t>(k.kind)];
    EXPECT_EQ(rule["id"], std::string(k.code));
    EXPECT_NE(rule["help"]["text"].get<std::string>().find("[§"), std::string::npos) << k.code;
  }
  // One row per expected result, in output order: files as given on the command line and, within a
  // file, errors before warnings, which is why 2:24 comes after 6:14. The good file adds no row.
  struct Want {
    std::string ruleId, level;
    std::string uriEnd;  // how the artifact's URI ends
    int line, column;    // 0: no such member
  } want[] = {
      {"TV505", "error", "/bad%20one.yaml", 4, 5},  {"TV506", "error", "/bad%20one.yaml", 5, 5},
      {"TV509", "error", "/bad%20one.yaml", 6, 14}, {"TV002", "warning", "/bad%20one.yaml", 2, 24},
      {"TV001", "error", "/broken.yaml", 2, 0},  // the line the reader names
  };
  const auto& results = run["results"];
  // Asserted, not just expected, because the loop uses the result's index to read the table.
  ASSERT_EQ(results.size(), std::size(want)) << results.dump(1);
  for (size_t i = 0; i < results.size(); ++i) {
    const auto& res = results[i];
    SCOPED_TRACE(res.dump());
    EXPECT_EQ(res["ruleId"], want[i].ruleId);
    // ruleIndex and ruleId name the same rule in two ways, so the index must lead to a rule with
    // that id.
    EXPECT_EQ(rules[res["ruleIndex"].get<size_t>()]["id"], want[i].ruleId);
    EXPECT_EQ(res["level"], want[i].level);
    EXPECT_FALSE(res["message"]["text"].get<std::string>().empty());
    const auto& loc = res["locations"][0]["physicalLocation"];
    const std::string uri = loc["artifactLocation"]["uri"];
    // Compares the end of the URI alone, since its start depends on the temporary directory. The
    // size check has to come first: with a shorter URI the subtraction would wrap around and
    // compare would throw.
    EXPECT_TRUE(uri.size() >= want[i].uriEnd.size() &&
                uri.compare(uri.size() - want[i].uriEnd.size(), std::string::npos, want[i].uriEnd) == 0)
        << uri;
    // Without a known line the region has to be absent, not filled with 0. The broken file's row
    // has a line but no column, so there a region exists without startColumn.
    EXPECT_EQ(loc.contains("region"), want[i].line > 0);
    if (want[i].line > 0) {
      EXPECT_EQ(loc["region"]["startLine"], want[i].line);
    }
    EXPECT_EQ(loc.contains("region") && loc["region"].contains("startColumn"), want[i].column > 0);
    if (want[i].column > 0) {
      EXPECT_EQ(loc["region"]["startColumn"], want[i].column);
    }
  }
  // A valid file alone: no results, exit code 0.
  auto clean = testsupport::RunCli({"--validate", good, "--output", "sarif"});
  EXPECT_EQ(clean.code, 0);
  EXPECT_TRUE(nlohmann::json::parse(clean.out)["runs"][0]["results"].empty());
}

// A relative path stays relative, with the characters a URI cannot hold
// percent-encoded.
TEST_F(ReportFixture, SarifUriIsThePathAsGiven) {
  const auto previous = std::filesystem::current_path();
  // The working directory belongs to the whole process. It is put back right after the run, before
  // the output is parsed, so a parse exception cannot leave later tests in a directory that
  // TearDown removes.
  std::filesystem::current_path(dir);
  std::filesystem::create_directory("sub dir");
#ifdef _WIN32
  const std::string name = "a#1.yaml", uri = "sub%20dir/a%231.yaml";  // ":" is no file name character there
#else
  // The slash stays as the path separator, while the space becomes %20, # becomes %23 and :
  // becomes %3A.
  const std::string name = "a#1:x.yaml", uri = "sub%20dir/a%231%3Ax.yaml";
#endif
  // The missing name makes the file invalid on purpose: a valid file has no results, and so no URI
  // to look at.
  file("sub dir/" + name, "steps: [{end: e}]\n");
  auto r = testsupport::RunCli({"--validate", "sub dir/" + name, "--output", "sarif"});
  std::filesystem::current_path(previous);
  const auto log = nlohmann::json::parse(r.out);
  EXPECT_EQ(log["runs"][0]["results"][0]["locations"][0]["physicalLocation"]["artifactLocation"]["uri"], uri);
}

TEST_F(ReportFixture, JunitHasATestCasePerFileAndAFailurePerInvalidOne) {
  const std::string good = file("good.yaml", kGood), bad = file("a&b'c.yaml", kBad);
  auto r = testsupport::RunCli({"--validate", good, bad, "--output", "junit"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<testsuites name=\"tavrine validate\" tests=\"2\" "
                        "failures=\"1\" errors=\"0\">\n",
                        0),
            0u)
      << r.out;
  // A valid file's test case is an empty element closed at once. The other file's name holds & and
  // ', which have to be escaped inside the attribute.
  EXPECT_NE(r.out.find("name=\"" + good + "\"/>"), std::string::npos);
  EXPECT_NE(r.out.find("a&amp;b&apos;c.yaml\">"), std::string::npos);
  // The count in the message covers the three errors only. The warning about tabel goes to
  // system-out instead, so it does not add to the failure.
  EXPECT_NE(r.out.find("<failure type=\"validation\" message=\"3 validation error(s) found\">4:5 [TV505] steps[0]: "
                       "unknown action &quot;lookup_recrd&quot;;"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("\n6:14 [TV509] steps[1]: unknown operator &quot;contains&quot;"), std::string::npos);
  EXPECT_NE(r.out.find("<system-out>warning 2:24 [TV002] unknown key &quot;tabel&quot; in trigger"), std::string::npos);
}

// A header field's problem stands at its own key in every report, and a
// wrong type is one problem: the trigger is not judged by it too.
TEST_F(ReportFixture, HeaderProblemsAtTheirKeysInEveryReport) {
  // The values of type, status, run_as and access are wrong, while the trigger is valid. Column 1
  // is expected for all four because a problem points at the key, not the value; the two spaces
  // before "all" make no difference.
  const std::string path = file("header.yaml",
                                "name: Header\n"            // 1
                                "type: flowx\n"             // 2
                                "trigger: {type: daily}\n"  // 3
                                "status: live\n"            // 4
                                "run_as: root\n"            // 5
                                "access:  all\n"            // 6
                                "steps: [{end: e}]\n");     // 7
  const struct {
    std::string code;
    int line;
  } want[] = {{"TV104", 2}, {"TV105", 4}, {"TV106", 5}, {"TV107", 6}};
  auto sarif = testsupport::RunCli({"--validate", path, "--output", "sarif"});
  EXPECT_EQ(sarif.code, 1);
  const auto log = nlohmann::json::parse(sarif.out);
  const auto& results = log["runs"][0]["results"];
  ASSERT_EQ(results.size(), std::size(want)) << results.dump(1);
  auto json = nlohmann::json::parse(testsupport::RunCli({"--validate", path, "--output", "json"}).out);
  const auto& errors = json["errors"];
  ASSERT_EQ(errors.size(), std::size(want));
  const std::string junit = testsupport::RunCli({"--validate", path, "--output", "junit"}).out;
  const std::string text = testsupport::RunCli({"--validate", path, "--no-color"}).err;
  for (size_t i = 0; i < std::size(want); ++i) {
    SCOPED_TRACE(want[i].code);
    const auto& region = results[i]["locations"][0]["physicalLocation"]["region"];
    EXPECT_EQ(results[i]["ruleId"], want[i].code);
    EXPECT_EQ(region["startLine"], want[i].line);
    EXPECT_EQ(region["startColumn"], 1);
    EXPECT_EQ(errors[i]["code"], want[i].code);
    EXPECT_EQ(errors[i]["line"], want[i].line);
    EXPECT_EQ(errors[i]["column"], 1);
    const std::string place = std::to_string(want[i].line) + ":1 ";
    EXPECT_NE(junit.find(place + "[" + want[i].code + "]"), std::string::npos) << junit;
    EXPECT_NE(text.find("✗ " + place), std::string::npos) << text;
  }
  // The editor's check places them alike.
  std::ifstream in(path);
  // CheckDocument takes the document's text, not a path. The stream iterators copy it with its
  // white space, and the extra parentheses keep this from being read as a function declaration.
  const std::string doc((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto editor = nlohmann::json::parse(editor::CheckDocument(doc));
  ASSERT_EQ(editor["problems"].size(), std::size(want));
  for (size_t i = 0; i < std::size(want); ++i) EXPECT_EQ(editor["problems"][i]["line"], want[i].line);
}

// A file that cannot be read was not checked: JUnit counts it as an error of
// the run, not as a failure of the file.
TEST_F(ReportFixture, JunitCountsAnUnreadableFileAsAnError) {
  const std::string good = file("good.yaml", kGood), bad = file("bad.yaml", kBad);
  const std::string broken = file("broken.yaml", "name: [unclosed\n");
  const std::string missing = (dir / "missing.yaml").string();
  auto r = testsupport::RunCli({"--validate", good, bad, broken, missing, "--output", "junit"});
  EXPECT_EQ(r.code, 1);
  // Of the four files, good passes, bad and broken are the 2 failures, and missing is the 1 error.
  // Broken YAML counts as a failure because the file could be read.
  EXPECT_NE(r.out.find("tests=\"4\" failures=\"2\" errors=\"1\">"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("name=\"" + missing +
                       "\">\n      <error type=\"unreadable\" message=\"YAML syntax: stat file: No such file or "
                       "directory\">"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("name=\"" + broken + "\">\n      <failure "), std::string::npos) << r.out;
  // A folder is no file to check either.
  auto folder = testsupport::RunCli({"--validate", dir.string(), "--output", "junit"});
  EXPECT_NE(folder.out.find("failures=\"0\" errors=\"1\""), std::string::npos) << folder.out;
}

// An output --validate has no form for still gets the text report, with a
// warning that says so.
TEST_F(ReportFixture, UnknownOutputWarns) {
  const std::string good = file("good.yaml", kGood);
  auto r = testsupport::RunCli({"--validate", good, "--output", "sarf", "--no-color"});
  EXPECT_EQ(r.code, 0);
  EXPECT_EQ(r.out, "");
  // The warning has to be the first thing on standard error, ahead of the report. It does not
  // change the exit code, which is still 0 for a valid file.
  EXPECT_EQ(r.err.rfind("Warning: --output \"sarf\" is not an output of --validate (json, sarif, junit); the "
                        "report is text on standard error\n",
                        0),
            0u)
      << r.err;
  EXPECT_NE(r.err.find("Valid!"), std::string::npos);
  EXPECT_EQ(testsupport::RunCli({"--validate", good}).err.find("Warning"), std::string::npos);
}

TEST_F(ReportFixture, ReportsAreOnlyForValidate) {
  for (const char* format : {"sarif", "junit"}) {
    auto r =
        testsupport::RunCli({"--instance", "http://127.0.0.1:1", "--sys-id", testsupport::kFlow1, "--output", format});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "");
    // The whole of standard error is compared, so the format has to be refused without a
    // connection error or any other message beside it.
    EXPECT_EQ(r.err, std::string("Error: --output ") + format + " works only with --validate\n");
  }
  // --init ignores --output, as it always has.
  EXPECT_EQ(testsupport::RunCli({"--init", "--output", "sarif"}).code, 0);
}

}  // namespace
