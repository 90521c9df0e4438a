#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "support/test_support.h"

namespace {

struct ValidateFixture : ::testing::Test {
  std::filesystem::path dir;
  void SetUp() override {
    dir = std::filesystem::temp_directory_path() /
          ("tavrine-validate-" + std::to_string(::getpid()) + "-" +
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

TEST_F(ValidateFixture, ValidDocumentSummary) {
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
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "\n  Validating " + path + "...\n\n  ✓ YAML syntax valid\n  ✓ Required fields present\n"
                   "  ✓ Trigger configuration valid\n  ✓ Step structure valid\n  ✓ Pill references valid\n"
                   "  ✓ Stage definitions valid\n\n  Valid! Flow \"Demo\" (flow, 4 steps, 2 stages)\n\n");
  auto json = testsupport::RunCli({"--validate", path, "--output", "json"});
  EXPECT_EQ(json.code, 0);
  EXPECT_EQ(json.err, "");
  EXPECT_EQ(json.out, "{\"valid\":true,\"name\":\"Demo\",\"type\":\"flow\",\"steps\":4}\n");
  auto colored = testsupport::RunCli({"--validate", file("one.yaml", "name: One\ntrigger: {type: daily}\nsteps: [{end: e}]\n")});
  EXPECT_NE(colored.err.find("\x1b[32mValid!\x1b[0m Flow \"One\" (flow, 1 steps)\n"), std::string::npos);
}

TEST_F(ValidateFixture, ErrorsWithSuggestions) {
  const std::string path = file("bad.yaml", "trigger: {type: daily}\nstages: [{label: S, value: s, steps: [0]}]\n"
                                            "steps: [{wait: w}]\nsys_id: bad\n");
  auto r = testsupport::RunCli({"--validate", path}, {{"NO_COLOR", "1"}});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, "\n  Validating " + path + "...\n\n  ✓ YAML syntax valid\n"
                   "  ✗ sys_id must be a 32-character hex string, got \"bad\"\n"
                   "  ✗ name is required\n    → Add a 'name' field at the top level [§1]\n"
                   "  ✗ stages[0].steps[0]: step index must be >= 1, got 0\n"
                   "    → Stage step indices are 1-based order numbers [§4]\n"
                   "\n  3 validation error(s) found. See FLOW_SPEC.md for the full specification.\n\n");
  auto json = testsupport::RunCli({"--validate", path, "--output", "json"});
  EXPECT_EQ(json.code, 1);
  EXPECT_EQ(json.out,
            "{\"valid\":false,\"errors\":[{\"message\":\"sys_id must be a 32-character hex string, got \\\"bad\\\"\"},"
            "{\"message\":\"name is required\",\"suggestion\":\"Add a 'name' field at the top level [§1]\"},"
            "{\"message\":\"stages[0].steps[0]: step index must be \\u003e= 1, got 0\","
            "\"suggestion\":\"Stage step indices are 1-based order numbers [§4]\"}]}\n");
  auto colored = testsupport::RunCli({"--validate", path});
  EXPECT_NE(colored.err.find("  \x1b[31m✗\x1b[0m name is required\n    \x1b[2m→ Add"), std::string::npos);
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
  EXPECT_EQ(json.out, "{\"valid\":false,\"errors\":[{\"message\":\"YAML syntax: stat file: No such file or directory\"}]}\n");
  auto binary = testsupport::RunBinary({"--validate", missing, "--output", "json"});
  EXPECT_EQ(binary.code, 1);
  EXPECT_EQ(binary.out, json.out);
  auto text = testsupport::RunCli({"--validate", file("broken.yaml", "name: [unclosed\n"), "--no-color"});
  EXPECT_EQ(text.code, 1);
  EXPECT_NE(text.err.find("  ✗ YAML syntax: parse YAML: "), std::string::npos);
  EXPECT_NE(text.err.find("\n  1 validation error found. See FLOW_SPEC.md for the full specification.\n\n"),
            std::string::npos);
}

TEST_F(ValidateFixture, InitThenValidateThroughTheBinary) {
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
