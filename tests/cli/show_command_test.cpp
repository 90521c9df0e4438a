/*
 * Runs the show command against a fake instance and checks what lands on standard output and what
 * on standard error. ShowFixture starts an instance for each test and builds the common arguments;
 * a test adds its password and options, then runs the program with or without a simulated
 * terminal. Results and JSON errors belong on standard output, while progress, summary, warnings
 * and plain errors belong on standard error. Later tests change the instance's tables or answers
 * before the run, to see that its text is shown escaped. The terminal width lookup is tested
 * without an instance.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <regex>

#include "fake_instance.h"
#include "support/test_support.h"

namespace {

using testsupport::kFlow1;
using testsupport::RunCli;

// SetUp runs before each test, so tables and settings changed by one test do not reach the next.
struct ShowFixture : ::testing::Test {
  std::unique_ptr<fake::FakeInstance> inst;
  void SetUp() override { inst = testsupport::StartSampleInstance(); }
  // Leaves the password out, so that a test can pass it by --pass or through SN_PASSWORD. Needs
  // `inst` to be set, as it asks for its URL.
  std::vector<std::string> args(const std::string& sysID, std::vector<std::string> extra = {}) {
    std::vector<std::string> a{"--instance", inst->BaseURL(), "--sys-id", sysID, "--user", "admin"};
    a.insert(a.end(), extra.begin(), extra.end());
    return a;
  }
};

TEST_F(ShowFixture, JsonGoesToStdoutAlone) {
  // --format tree is given as well, to show that --output json wins over it.
  auto r = RunCli(args(kFlow1, {"--output", "json", "--format", "tree"}), {{"SN_PASSWORD", "admin"}});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out.rfind("{\n  \"sys_id\": \"5f2e8c1a9b3d4e7f8a6b1c2d3e4f5a60\",\n", 0), 0u);
  EXPECT_EQ(r.out.back(), '\n');
}

TEST_F(ShowFixture, FetchFailureAsJsonErrorObject) {
  // An id of full length that the sample data does not hold, hence the 404. In JSON mode the error
  // object replaces the flow on standard output and standard error stays empty.
  auto r = RunCli(args(std::string(32, 'e'), {"--pass", "admin", "--output", "json"}));
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.out, "{\"error\":\"fetch flow record: not found (404)\"}\n");
  EXPECT_EQ(r.err, "");
  auto denied = RunCli(args(kFlow1, {"--pass", "wrong", "--output", "json"}));
  EXPECT_EQ(denied.out, "{\"error\":\"fetch flow record: authentication failed (401)\"}\n");
}

TEST_F(ShowFixture, HumanPathShowsProgressSummaryAndErrors) {
  // Standard error is a terminal wide enough for every stage's line.
  auto onTerminal = [](const std::vector<std::string>& a,
                       const std::vector<std::pair<std::string, std::string>>& env = {}) {
    // 200 columns leave the stage descriptions uncut, which the full "[5/5]" text below relies on;
    // ProgressBarFitsTheTerminal covers the cut ones.
    return testsupport::RunCliOnTerminal(200, a, env);
  };
  auto r = onTerminal(args(kFlow1, {"--pass", "admin", "--no-color"}));
  EXPECT_EQ(r.code, 0);
  // The view alone on standard output: text report, an empty line, the tree.
  EXPECT_EQ(r.out.rfind("════", 0), 0u);
  EXPECT_NE(r.out.find("\n\nFLOW DIAGRAM:\n"), std::string::npos);
  EXPECT_EQ(r.out.find('\x1b'), std::string::npos);
  EXPECT_EQ(r.err.find("FLOW DIAGRAM"), std::string::npos);
  EXPECT_NE(r.err.find("[5/5] Fetching action type + logic definitions..."), std::string::npos);
  EXPECT_EQ(r.err.find('\x1b'), std::string::npos);
  EXPECT_NE(r.err.find("\nFlow: Incident Escalation (flow, published)\n"
                       "Steps: 10 top-level, Inputs: 0, Outputs: 0, Variables: 2\n\n"),
            std::string::npos)
      << r.err;

  // On a terminal colour is on by default, for the progress on standard error as well as the
  // report.
  auto color = onTerminal(args(kFlow1, {"--pass", "admin"}));
  EXPECT_NE(color.err.find("\x1b[36m[1/5]\x1b[0m Fetching flow record..."), std::string::npos);
  EXPECT_NE(color.out.find("\x1b[1m\x1b[96mFLOW:\x1b[0m"), std::string::npos);
  auto noColorEnv = onTerminal(args(kFlow1, {"--pass", "admin"}), {{"NO_COLOR", "1"}});
  EXPECT_EQ(noColorEnv.err.find('\x1b'), std::string::npos);
  EXPECT_EQ(noColorEnv.out.find('\x1b'), std::string::npos);
  // A NO_COLOR that is set but empty does not turn colour off.
  auto emptyNoColor = onTerminal(args(kFlow1, {"--pass", "admin", "--format", "tree"}), {{"NO_COLOR", ""}});
  EXPECT_NE(emptyNoColor.out.find('\x1b'), std::string::npos);
  EXPECT_EQ(emptyNoColor.out.rfind("\x1b[1m\x1b[96mFLOW DIAGRAM:", 0), 0u);
  // The YAML format drops colour from the progress too, without --no-color.
  auto yaml = onTerminal(args(kFlow1, {"--pass", "admin", "--format", "yaml"}));
  EXPECT_EQ(yaml.err.find('\x1b'), std::string::npos);

  auto missing = onTerminal(args(std::string(32, 'e'), {"--pass", "admin", "--no-color"}));
  EXPECT_EQ(missing.code, 1);
  const std::string tail = "\nError: fetch flow record: not found (404)\n";
  // Guards the subtraction below, which would wrap for a text shorter than the tail.
  ASSERT_GE(missing.err.size(), tail.size());
  EXPECT_EQ(missing.err.substr(missing.err.size() - tail.size()), tail);
  // The bar was erased (a carriage return and spaces) before the empty line.
  EXPECT_NE(missing.err.find(" \r\n"), std::string::npos);
}

// The width a terminal gives each piece of `line`: SGR sequences take none,
// every code point of this output one column.
size_t columnsOf(const std::string& line) {
  const std::string plain = std::regex_replace(line, std::regex("\x1b\\[[0-9]+m"), "");
  // Counts the bytes that are not UTF-8 continuation bytes (binary 10xxxxxx), which gives one per
  // code point: the three bytes E2 94 81 count as one column.
  return static_cast<size_t>(
      std::count_if(plain.begin(), plain.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xc0) != 0x80; }));
}

TEST_F(ShowFixture, NoProgressBarUnlessStandardErrorIsATerminal) {
  // --values fills the same place without turning colour off, so the pair covers both colour
  // settings.
  for (const char* color : {"--no-color", "--values"}) {
    auto r = RunCli(args(kFlow1, {"--pass", "admin", color}));
    EXPECT_EQ(r.code, 0);
    // Nothing of the bar, nor the empty line after it: standard error starts with the summary.
    EXPECT_EQ(r.err,
              "Flow: Incident Escalation (flow, published)\n"
              "Steps: 10 top-level, Inputs: 0, Outputs: 0, Variables: 2\n\n");
  }
  auto missing = RunCli(args(std::string(32, 'e'), {"--pass", "admin"}));
  EXPECT_EQ(missing.err, "Error: fetch flow record: not found (404)\n");
}

TEST_F(ShowFixture, ProgressBarFitsTheTerminal) {
  for (const int columns : {80, 60, 30}) {
    for (const char* color : {"--no-color", "--values"}) {
      SCOPED_TRACE(testing::Message() << columns << " columns, " << color);
      auto r = testsupport::RunCliOnTerminal(columns, args(kFlow1, {"--pass", "admin", color}));
      EXPECT_EQ(r.code, 0);
      // The last carriage return ends the erasing of the bar; what follows is the summary and is
      // not measured.
      const size_t end = r.err.rfind('\r');
      ASSERT_NE(end, std::string::npos);
      std::vector<std::string> lines;
      // Collects the text between neighbouring carriage returns, taking the first character to be
      // one. For "\rA\rB\r\n" `end` is 4, and the loop stores "A" (start 0, next 2) and "B" (start
      // 2, next 4), then stops.
      for (size_t start = 0; start < end;) {
        const size_t next = r.err.find('\r', start + 1);
        lines.push_back(r.err.substr(start + 1, next - start - 1));
        start = next;
      }
      // Strictly less: the last column has to stay free.
      for (const auto& line : lines) EXPECT_LT(columnsOf(line), static_cast<size_t>(columns)) << line;
      // The count is never cut; the long stage descriptions are.
      for (int stage = 0; stage <= 5; ++stage) {
        const std::string count = "(" + std::to_string(stage) + "/5)";
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const std::string& l) {
          return l.find(count) != std::string::npos;
        })) << count;
      }
      // At 80 columns the short first description fits whole, while the long fifth one keeps its
      // start and loses its end.
      if (columns == 80 && color == std::string("--no-color")) {
        EXPECT_NE(r.err.find("[1/5] Fetching flow record..."), std::string::npos);
        EXPECT_NE(r.err.find("[5/5] Fetching action type"), std::string::npos);
        EXPECT_EQ(r.err.find("[5/5] Fetching action type + logic definitions..."), std::string::npos);
      }
      EXPECT_NE(r.err.find("\r\nFlow: Incident Escalation (flow, published)\n"), std::string::npos) << r.err;
    }
  }
}

TEST(TerminalWidthTest, TerminalThenColumnsThenEighty) {
  std::ostringstream out, err;
  struct Case {
    int terminal;
    std::string columnsVar;
    // A width of 0 stands for no known terminal width. COLUMNS is then used if it holds a positive
    // number; empty, "wide", "-3" and "0" all fall back to 80.
    int want;
  } cases[] = {{120, "50", 120}, {0, "50", 50}, {0, "", 80}, {0, "wide", 80}, {0, "-3", 80}, {0, "0", 80}};
  for (const auto& c : cases) {
    cli::Io io{out, err, [&](const std::string& name) { return name == "COLUMNS" ? c.columnsVar : ""; }, {}};
    // Replaces the terminal query, so the result does not depend on where the test runs.
    io.errColumns = [&] { return c.terminal; };
    EXPECT_EQ(cli::ErrColumns(io), c.want) << c.terminal << " " << c.columnsVar;
  }
}

// Bytes a terminal would act on: C0 controls other than the line feed, DEL and
// C1 code points. SGR colour sequences are taken out first.
bool hasRawControl(std::string s) {
  // Works on its own copy, as the parameter is passed by value. An ESC that does not belong to a
  // colour sequence survives this and is caught below.
  s = std::regex_replace(s, std::regex("\x1b\\[[0-9]+m"), "");
  for (size_t i = 0; i < s.size(); ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    // Tab and carriage return count as controls too, so callers must take out a bar's carriage
    // returns first.
    if ((c < 0x20 && c != '\n') || c == 0x7f) return true;
    // C1 code points are C2 followed by 80 to 9F in UTF-8. The mask keeps the top three bits: 9B
    // gives 80 and matches, while A0 (a no-break space) gives A0 and does not.
    if (c == 0xc2 && i + 1 < s.size() && (static_cast<unsigned char>(s[i + 1]) & 0xe0) == 0x80) return true;
  }
  return false;
}

TEST_F(ShowFixture, InstanceTextWithControlCharactersIsShownEscaped) {
  // Mixes ESC, BEL, a colour sequence, a C1 code point, DEL and a line feed. The line feed must
  // come out as a visible \n too, so that the name cannot start a line of its own.
  const std::string hostile = "Esc\x1b]0;owned\x07 \x1b[31mred\xc2\x9b\x7f\nnext";
  const std::string shown = "Esc\\x1b]0;owned\\a \\x1b[31mred\\u009b\\x7f\\nnext";
  // Starts from the sample table and renames one flow, so the rest of the instance still fits
  // together.
  auto flows = nlohmann::json::parse(
      testsupport::ReadFile(testsupport::SourcePath("samples/instance/tables/sys_hub_flow.json")));
  for (auto& row : flows) {
    if (row["sys_id"] == kFlow1) row["name"] = hostile;
  }
  inst->SetTable("sys_hub_flow", flows);
  // A definitions table that fails quotes its answer in a warning.
  inst->MutableConfig().tableStatus["sys_hub_action_type_definition"] = 500;
  // This table's failure does not end the run: the exit code stays 0 and the body is quoted in a
  // warning, which brings the same text in by a second route.
  inst->MutableConfig().tableStatusBody = "denied " + hostile;
  for (const char* format : {"full", "text", "tree", "yaml"}) {
    for (const bool color : {false, true}) {
      SCOPED_TRACE(testing::Message() << format << (color ? " in colour" : ""));
      std::vector<std::string> extra{"--pass", "admin", "--inputs", "--values", "--format", format};
      if (!color) extra.push_back("--no-color");
      auto r = testsupport::RunCliOnTerminal(100, args(kFlow1, extra));
      EXPECT_EQ(r.code, 0) << r.err;
      EXPECT_FALSE(hasRawControl(r.out)) << r.out;
      // Standard error: only the bar's carriage returns are layout there.
      std::string err = r.err;
      err.erase(std::remove(err.begin(), err.end(), '\r'), err.end());
      EXPECT_FALSE(hasRawControl(err)) << r.err;
      if (!color) {
        // hasRawControl skips colour sequences, so an unescaped "\x1b[31m" from the instance would
        // pass it. Without colour no ESC is due at all, and this finds it.
        EXPECT_EQ(r.out.find('\x1b'), std::string::npos);
        EXPECT_EQ(r.err.find('\x1b'), std::string::npos);
      }
      EXPECT_NE(r.err.find("\nFlow: " + shown + " (flow, published)\n"), std::string::npos) << r.err;
      EXPECT_NE(r.err.find("Warning: action type defs fetch error: "), std::string::npos) << r.err;
      EXPECT_NE(r.err.find("denied " + shown), std::string::npos) << r.err;
      // The tree of a triggered flow does not show its name.
      if (format != std::string("tree")) {
        EXPECT_NE(r.out.find(shown), std::string::npos);
      }
    }
  }
  // Warnings of the JSON path too; the JSON itself escapes the C0 controls.
  auto json = RunCli(args(kFlow1, {"--pass", "admin", "--output", "json"}));
  EXPECT_EQ(json.code, 0);
  EXPECT_NE(json.out.find("Esc\\u001b]0;owned\\u0007 \\u001b[31mred"), std::string::npos);
  // No carriage returns to take out here: RunCli has no terminal, so no bar is drawn.
  EXPECT_FALSE(hasRawControl(json.err));
  EXPECT_NE(json.err.find("denied " + shown), std::string::npos) << json.err;
}

TEST_F(ShowFixture, ErrorsQuotingTheInstanceAreShownEscaped) {
  // The flow's own table fails this time, so the command ends with an error and exit code 1, not
  // with a warning.
  inst->MutableConfig().tableStatus["sys_hub_flow"] = 500;
  // The literal is split because a hex escape takes all the hex digits that follow: "\x07boom"
  // would read the b as part of the number.
  inst->MutableConfig().tableStatusBody =
      "\x1b]52;c;Y2xpcA==\x07"
      "boom\r\n";
  auto r = RunCli(args(kFlow1, {"--pass", "admin"}));
  EXPECT_EQ(r.code, 1);
  EXPECT_FALSE(hasRawControl(r.err)) << r.err;
  // The carriage return that ends the body must show as text as well.
  EXPECT_NE(r.err.find("\\x1b]52;c;Y2xpcA==\\aboom\\r"), std::string::npos) << r.err;
  auto json = RunCli(args(kFlow1, {"--pass", "admin", "--output", "json"}));
  EXPECT_EQ(json.code, 1);
  EXPECT_NE(json.out.find("\\u001b]52;c;Y2xpcA==\\u0007boom"), std::string::npos) << json.out;
}

}  // namespace
