/*
 * Runs --validate on small YAML documents and pins the results: exit code, standard output and
 * standard error, often as exact text. Tests write their documents through the fixture's file
 * helper, pass the returned paths to testsupport::RunCli or testsupport::RunBinary, and compare
 * what comes back. Where both runners get equivalent input, their output has to agree. Text
 * reports are expected on standard error and JSON on standard output. Positions such as 2:24 are
 * line and column counted from 1, so changing a document means recounting them.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "support/test_support.h"

namespace {

struct ValidateFixture : ::testing::Test {
  std::filesystem::path dir;
  void SetUp() override {
    // The process id keeps test processes running at the same time apart, and the test's name
    // separates the tests within one process. The suite's name is not part of it, so another
    // fixture needs its own prefix.
    dir = std::filesystem::temp_directory_path() / ("tavrine-validate-" + std::to_string(::getpid()) + "-" +
                                                    ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir);
  }
  void TearDown() override { std::filesystem::remove_all(dir); }
  std::string file(const std::string& name, const std::string& text) {
    const auto p = dir / name;
    // Binary mode stops Windows from turning \n into two bytes. The temporary stream is destroyed
    // at the end of this statement, which flushes and closes the file before its path is handed
    // out.
    std::ofstream(p, std::ios::binary) << text;
    return p.string();
  }
};

TEST_F(ValidateFixture, ValidDocumentSummary) {
  // The expected step count is 4 because nested steps count too: the if is 1, its two log actions
  // bring it to 3, and the end makes 4. With no type key, the type is reported as flow.
  const std::string path = file("demo.yaml", R"(name: Demo
trigger: {type: daily}
stages: [{label: A, value: a}, {label: B, value: b}]
steps:
  - if: x
    then: [{action: log}, {action: log}]
  - end: e
)");
  auto r = testsupport::RunCli({"--validate", path, "--no-color"});
  EXPECT_EQ(r.code, 0);
  // A successful text report goes to standard error as well, so standard output stays empty unless
  // JSON is asked for.
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "\n  Validating " + path +
                       "...\n\n  ✓ YAML syntax valid\n  ✓ Required fields present\n"
                       "  ✓ Trigger configuration valid\n  ✓ Step structure valid\n  ✓ Pill references valid\n"
                       "  ✓ Stage definitions valid\n\n  Valid! Flow \"Demo\" (flow, 4 steps, 2 stages)\n\n");
  auto json = testsupport::RunCli({"--validate", path, "--output", "json"});
  EXPECT_EQ(json.code, 0);
  EXPECT_EQ(json.err, "");
  EXPECT_EQ(json.out, "{\"valid\":true,\"name\":\"Demo\",\"type\":\"flow\",\"steps\":4}\n");
  // With neither --no-color nor NO_COLOR the report carries escape sequences; 32 is green and 0
  // resets. This document has no stages, so the summary stops after the steps instead of adding "0
  // stages".
  auto colored =
      testsupport::RunCli({"--validate", file("one.yaml", "name: One\ntrigger: {type: daily}\nsteps: [{end: e}]\n")});
  EXPECT_NE(colored.err.find("\x1b[32mValid!\x1b[0m Flow \"One\" (flow, 1 steps)\n"), std::string::npos);
}

TEST_F(ValidateFixture, ErrorsWithSuggestions) {
  const std::string path = file("bad.yaml",
                                "trigger: {type: daily}\nstages: [{label: S, value: s, steps: [0]}]\n"
                                "steps: [{wait: w}]\nsys_id: bad\n");
  auto r = testsupport::RunCli({"--validate", path}, {{"NO_COLOR", "1"}});
  EXPECT_EQ(r.code, 1);
  // Problems are not sorted by line: 4:1 comes before 1:1 and 2:39. An arrow line follows just the
  // problems that have a suggestion, which the sys_id one lacks. After the syntax check no further
  // check marks are printed.
  EXPECT_EQ(r.err, "\n  Validating " + path +
                       "...\n\n  ✓ YAML syntax valid\n"
                       "  ✗ 4:1 sys_id must be a 32-character hex string, got \"bad\"\n"
                       "  ✗ 1:1 name is required\n    → Add a 'name' field at the top level [§1]\n"
                       "  ✗ 2:39 stages[0].steps[0]: step index must be >= 1, got 0\n"
                       "    → Stage step indices are 1-based order numbers [§4]\n"
                       "\n  3 validation error(s) found. See FLOW_SPEC.md for the full specification.\n\n");
  auto json = testsupport::RunCli({"--validate", path, "--output", "json"});
  EXPECT_EQ(json.code, 1);
  EXPECT_EQ(json.out,
            "{\"valid\":false,\"errors\":[{\"message\":\"sys_id must be a 32-character hex string, got \\\"bad\\\"\","
            "\"code\":\"TV102\",\"line\":4,\"column\":1},"
            "{\"message\":\"name is required\",\"suggestion\":\"Add a 'name' field at the top level [§1]\","
            "\"code\":\"TV103\",\"line\":1,\"column\":1},"
            "{\"message\":\"stages[0].steps[0]: step index must be \\u003e= 1, got 0\","
            "\"suggestion\":\"Stage step indices are 1-based order numbers [§4]\",\"code\":\"TV405\",\"line\":2,"
            "\"column\":39}]}\n");
  auto colored = testsupport::RunCli({"--validate", path});
  EXPECT_NE(colored.err.find("  \x1b[31m✗\x1b[0m 1:1 name is required\n    \x1b[2m→ Add"), std::string::npos);
  // The same through the built program.
  auto binary = testsupport::RunBinary({"--validate", path, "--output", "json"});
  EXPECT_EQ(binary.code, 1);
  EXPECT_EQ(binary.out, json.out);
  EXPECT_EQ(binary.err, "");
  auto binaryText = testsupport::RunBinary({"--validate", path}, "NO_COLOR=1");
  EXPECT_EQ(binaryText.code, 1);
  EXPECT_EQ(binaryText.err, r.err);
}

TEST_F(ValidateFixture, UnreadableFiles) {
  const std::string missing = (dir / "missing.yaml").string();
  auto json = testsupport::RunCli({"--validate", missing, "--output", "json"});
  EXPECT_EQ(json.code, 1);
  // A file that cannot be found has no position to point at, so its error has neither line nor
  // column.
  EXPECT_EQ(json.out,
            "{\"valid\":false,\"errors\":[{\"message\":\"YAML syntax: stat file: No such file or directory\","
            "\"code\":\"TV001\"}]}\n");
  auto binary = testsupport::RunBinary({"--validate", missing, "--output", "json"});
  EXPECT_EQ(binary.code, 1);
  EXPECT_EQ(binary.out, json.out);
  auto text = testsupport::RunCli({"--validate", file("broken.yaml", "name: [unclosed\n"), "--no-color"});
  EXPECT_EQ(text.code, 1);
  EXPECT_NE(text.err.find("  ✗ YAML syntax: parse YAML: "), std::string::npos);
  // After a syntax error the closing line says "error found"; the "error(s)" wording belongs to
  // documents that parsed but have problems.
  EXPECT_NE(text.err.find("\n  1 validation error found. See FLOW_SPEC.md for the full specification.\n\n"),
            std::string::npos);
}

// Every further argument is another file; each is reported in turn and the
// exit code is 1 when any of them fails.
TEST_F(ValidateFixture, SeveralFiles) {
  const std::string good = file("good.yaml", "name: One\ntrigger: {type: daily}\nsteps: [{end: e}]\n");
  const std::string broken = file("broken.yaml", "name: Two\nsteps: [{end: e}]\nsteps: [{end: f}]\n");
  const std::string bad = file("bad.yaml", "trigger: {type: daily}\nsteps: [{end: e}]\n");
  // The report of one file alone. Expectations below are sums of these, so a run over several
  // files must print exactly the single reports, with no header or total of its own.
  auto single = [&](const std::string& path) { return testsupport::RunCli({"--validate", path, "--no-color"}); };
  auto both = testsupport::RunBinary({"--validate", good, broken, "--no-color"});
  EXPECT_EQ(both.code, 1);
  EXPECT_EQ(both.out, "");
  EXPECT_EQ(both.err, single(good).err + single(broken).err);
  EXPECT_NE(both.err.find("line 3: mapping key \"steps\" already defined at line 2"), std::string::npos);
  auto allGood = testsupport::RunCli({"--validate", good, good, "--no-color"});
  EXPECT_EQ(allGood.code, 0);
  EXPECT_EQ(allGood.err, single(good).err + single(good).err);
  // The broken file first: the later files are still checked.
  auto later = testsupport::RunCli({"--validate", broken, good, bad, "--no-color"});
  EXPECT_EQ(later.code, 1);
  EXPECT_EQ(later.err, single(broken).err + single(good).err + single(bad).err);
  // A repeated --validate adds its file, in command-line order.
  auto repeated = testsupport::RunCli({"--validate", good, "--validate", bad, "--no-color"});
  EXPECT_EQ(repeated.code, 1);
  EXPECT_EQ(repeated.err, single(good).err + single(bad).err);

  // JSON: one object with the overall verdict and each file's result.
  auto json = testsupport::RunBinary({"--validate", good, broken, bad, "--output", "json"});
  EXPECT_EQ(json.code, 1);
  EXPECT_EQ(json.err, "");
  // A path in a JSON string, its backslashes (Windows) escaped.
  auto inJson = [](std::string path) {
    // The search resumes two characters on, past both backslashes; one character on it would find
    // the original again and loop without end. In a\b the hit is at 1, the insertion gives a\\b,
    // and the search continues from 3.
    for (size_t at = path.find('\\'); at != std::string::npos; at = path.find('\\', at + 2)) path.insert(at, 1, '\\');
    return path;
  };
  EXPECT_EQ(json.out,
            "{\"valid\":false,\"files\":["
            "{\"file\":\"" +
                inJson(good) +
                "\",\"valid\":true,\"name\":\"One\",\"type\":\"flow\",\"steps\":1},"
                "{\"file\":\"" +
                inJson(broken) +
                "\",\"valid\":false,\"errors\":[{\"message\":\"YAML syntax: parse YAML: "
                "yaml: line 3: mapping key \\\"steps\\\" already defined at line 2\",\"code\":\"TV001\",\"line\":3}]},"
                "{\"file\":\"" +
                inJson(bad) +
                "\",\"valid\":false,\"errors\":[{\"message\":\"name is required\","
                "\"suggestion\":\"Add a 'name' field at the top level [§1]\",\"code\":\"TV103\",\"line\":1,"
                "\"column\":1}]}]}\n");
  auto jsonGood = testsupport::RunCli({"--validate", good, good, "--output", "json"});
  EXPECT_EQ(jsonGood.code, 0);
  // rfind with position 0 can match only at the start, so a result of 0 means the output begins
  // with this text.
  EXPECT_EQ(jsonGood.out.rfind("{\"valid\":true,\"files\":[{\"file\":", 0), 0u);
}

// Options after the files are honoured; anything the parser refuses there
// fails with exit code 2 and names it.
TEST_F(ValidateFixture, OptionsAfterTheFiles) {
  const std::string good = file("good.yaml", "name: One\ntrigger: {type: daily}\nsteps: [{end: e}]\n");
  auto json = testsupport::RunCli({"--validate", good, "--output", "json"});
  auto after = testsupport::RunCli({"--validate", good, good, "--output", "json"});
  EXPECT_EQ(after.err, "");
  EXPECT_EQ(after.out.rfind("{\"valid\":true,\"files\":", 0), 0u);
  auto colour = testsupport::RunCli({"--validate", good, good, "--no-color"});
  EXPECT_EQ(colour.err.find('\x1b'), std::string::npos);
  // A flag the parser does not know is a usage error with code 2, while invalid documents give 1.
  // The message names it with one dash although two were typed.
  auto unknown = testsupport::RunBinary({"--validate", good, good, "--bogus"});
  EXPECT_EQ(unknown.code, 2);
  EXPECT_EQ(unknown.err.rfind("flag provided but not defined: -bogus\n", 0), 0u);
  auto missingValue = testsupport::RunCli({"--validate", good, good, "--output"});
  EXPECT_EQ(missingValue.code, 2);
  EXPECT_EQ(missingValue.err.rfind("flag needs an argument: -output\n", 0), 0u);
  // After "--" everything is a file, even what looks like an option.
  auto dashes = testsupport::RunCli({"--validate", good, "--", "--output"}, {{"NO_COLOR", "1"}});
  EXPECT_EQ(dashes.code, 1);
  EXPECT_NE(dashes.err.find("Validating --output...\n\n  ✗ YAML syntax: stat file: "), std::string::npos);
  // The single-file output is as it always was.
  EXPECT_EQ(json.out, "{\"valid\":true,\"name\":\"One\",\"type\":\"flow\",\"steps\":1}\n");
}

// Keys the document's records do not have are warnings: after the errors in
// text, a "warnings" array in JSON; --strict counts them as errors.
TEST_F(ValidateFixture, UnknownKeyWarnings) {
  // Two misspelt keys, one in a flow mapping and one in a block mapping. Warnings point at the
  // key: tabel starts at column 24, and inptus at 5 after four spaces.
  const std::string valid = file("valid.yaml",
                                 "name: One\ntrigger: {type: daily, tabel: incident}\n"
                                 "steps:\n  - action: log\n    inptus: {message: hi}\n");
  const std::string invalid = file("invalid.yaml", "trigger: {type: daily}\nsteps:\n  - action: log\n    inptus: {}\n");
  auto text = testsupport::RunCli({"--validate", valid, "--no-color"});
  EXPECT_EQ(text.code, 0);
  EXPECT_EQ(text.err, "\n  Validating " + valid +
                          "...\n\n  ✓ YAML syntax valid\n  ✓ Required fields present\n"
                          "  ✓ Trigger configuration valid\n  ✓ Step structure valid\n  ✓ Pill references valid\n"
                          "  ✓ Stage definitions valid\n"
                          "  ! 2:24 unknown key \"tabel\" in trigger; did you mean \"table\"?\n"
                          "  ! 5:5 unknown key \"inptus\" in steps[0]; did you mean \"inputs\"?\n"
                          "\n  Valid! Flow \"One\" (flow, 1 steps)\n\n");
  auto colored = testsupport::RunCli({"--validate", valid});
  EXPECT_NE(colored.err.find("  \x1b[33m!\x1b[0m 2:24 unknown key \"tabel\""), std::string::npos);
  auto textErrors = testsupport::RunCli({"--validate", invalid, "--no-color"});
  EXPECT_EQ(textErrors.code, 1);
  // The warning comes after the error and stays out of the total, so one of each still gives "1
  // validation error(s)".
  EXPECT_EQ(textErrors.err, "\n  Validating " + invalid +
                                "...\n\n  ✓ YAML syntax valid\n"
                                "  ✗ 1:1 name is required\n    → Add a 'name' field at the top level [§1]\n"
                                "  ! 4:5 unknown key \"inptus\" in steps[0]; did you mean \"inputs\"?\n"
                                "\n  1 validation error(s) found. See FLOW_SPEC.md for the full specification.\n\n");
  auto json = testsupport::RunCli({"--validate", valid, "--output", "json"});
  EXPECT_EQ(json.code, 0);
  EXPECT_EQ(json.out,
            "{\"valid\":true,\"name\":\"One\",\"type\":\"flow\",\"steps\":1,\"warnings\":["
            "\"unknown key \\\"tabel\\\" in trigger; did you mean \\\"table\\\"?\","
            "\"unknown key \\\"inptus\\\" in steps[0]; did you mean \\\"inputs\\\"?\"]}\n");
  auto jsonErrors = testsupport::RunCli({"--validate", invalid, "--output", "json"});
  EXPECT_EQ(jsonErrors.code, 1);
  EXPECT_EQ(jsonErrors.out,
            "{\"valid\":false,\"errors\":[{\"message\":\"name is required\",\"suggestion\":"
            "\"Add a 'name' field at the top level [§1]\",\"code\":\"TV103\",\"line\":1,\"column\":1}],"
            "\"warnings\":["
            "\"unknown key \\\"inptus\\\" in steps[0]; did you mean \\\"inputs\\\"?\"]}\n");
  // --strict: the warnings are errors, so the verdict and exit code change.
  auto strict = testsupport::RunBinary({"--validate", valid, "--strict", "--output", "json"});
  EXPECT_EQ(strict.code, 1);
  // In the plain JSON report the warnings are bare strings. Here they become error objects with a
  // code, line and column, and the warnings array is gone, as are type and steps; the name
  // remains.
  EXPECT_EQ(strict.out,
            "{\"valid\":false,\"name\":\"One\",\"errors\":["
            "{\"message\":\"unknown key \\\"tabel\\\" in trigger; did you mean \\\"table\\\"?\",\"code\":\"TV002\","
            "\"line\":2,\"column\":24},"
            "{\"message\":\"unknown key \\\"inptus\\\" in steps[0]; did you mean \\\"inputs\\\"?\","
            "\"code\":\"TV002\",\"line\":5,\"column\":5}]}\n");
  auto strictText = testsupport::RunCli({"--strict", "--validate", valid, "--no-color"});
  EXPECT_EQ(strictText.code, 1);
  EXPECT_NE(strictText.err.find("  ✗ 5:5 unknown key \"inptus\" in steps[0]; did you mean \"inputs\"?\n"
                                "\n  2 validation error(s) found."),
            std::string::npos);
  // Without unknown keys --strict changes nothing.
  const std::string clean = file("clean.yaml", "name: One\ntrigger: {type: daily}\nsteps: [{end: e}]\n");
  EXPECT_EQ(testsupport::RunCli({"--validate", clean, "--strict", "--output", "json"}).code, 0);
}

// What --init writes to standard output has to pass --validate. The exit codes are asserted
// because that output is the next command's input.
TEST_F(ValidateFixture, InitThenValidateThroughTheBinary) {
  // The quotes in the name must survive being written as YAML and read back; the summary then
  // shows them escaped with backslashes.
  auto init = testsupport::RunBinary({"--init", "--init-name", "Ops \"flow\""});
  ASSERT_EQ(init.code, 0);
  const std::string path = file("f.yaml", init.out);
  auto v = testsupport::RunBinary({"--validate", path, "--no-color"});
  EXPECT_EQ(v.code, 0);
  EXPECT_NE(v.err.find("Valid! Flow \"Ops \\\"flow\\\"\" (flow, 2 steps)"), std::string::npos) << v.err;
  auto sub = testsupport::RunBinary({"--init", "--init-type", "subflow", "--output", "json"});
  ASSERT_EQ(sub.code, 0);
  auto vs = testsupport::RunBinary({"--validate", file("s.yaml", sub.out), "--output", "json"});
  EXPECT_EQ(vs.out, "{\"valid\":true,\"name\":\"My Flow\",\"type\":\"subflow\",\"steps\":2}\n");
}

}  // namespace
