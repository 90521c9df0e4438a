/*
 * Checks the command line from arguments to exit code and output, mostly in-process through RunCli
 * and at the end through the built binary. The cases pin which check speaks first when several
 * things are wrong, and which stream carries the message. Code 2 marks arguments the parser
 * refuses, and code 1 a command that failed or had nothing to do. Messages are compared in full or
 * from their first character, so a change of wording has to be made here too.
 */
#include "cli/app.h"

#include <gtest/gtest.h>

#include "cli/options.h"
#include "support/test_support.h"
#include "version.h"

namespace {

using testsupport::RunCli;
const std::string kID = "0123456789abcdef0123456789abcdef";

TEST(AppTest, NoArgumentsPrintsUsage) {
  auto r = RunCli({});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, cli::kUsageText);
  EXPECT_EQ(r.out, "");
  // An instance without anything to do on it counts as no command.
  EXPECT_EQ(RunCli({"--instance", "x"}).err, cli::kUsageText);
}

TEST(AppTest, VersionAndParserExitCodes) {
  auto v = RunCli({"--version"});
  EXPECT_EQ(v.code, 0);
#ifdef _WIN32
  // Picked when the test is compiled: Windows builds expect the first name, other builds the
  // second.
  const std::string platformName = "windows/amd64";
#else
  const std::string platformName = "linux/amd64";
#endif
  EXPECT_EQ(v.out, "tavrine v0.1a (" + platformName + ")\nEdition: Community\nCommit:  " + build::kCommit +
                       "\nBuilt:   " + build::kBuildDate + "\n");
  // A refusal by the parser gives 2, whereas asking for help is a success.
  EXPECT_EQ(RunCli({"--bogus"}).code, 2);
  EXPECT_EQ(RunCli({"--help"}).code, 0);
}

// A positional argument other than "update" first is refused, naming it.
TEST(AppTest, StrayArgumentsAreRefused) {
  // The stray word is tried after and before the options, and after "--", which ends the options
  // but does not make the word acceptable.
  for (const auto& args :
       {std::vector<std::string>{"--instance", "x", "--sys-id", kID, "extra"},
        std::vector<std::string>{"--init", "extra"}, std::vector<std::string>{"--version", "extra"},
        std::vector<std::string>{"extra", "--validate", "f.yaml"}, std::vector<std::string>{"--", "extra"}}) {
    auto r = RunCli(args);
    EXPECT_EQ(r.code, 2) << args.back();
    EXPECT_EQ(r.out, "");
    // rfind with position 0 matches only at the start, so this tests a prefix and leaves the rest
    // of the usage text open.
    EXPECT_EQ(r.err.rfind("unexpected argument \"extra\"\nUsage of tavrine:\n", 0), 0u) << r.err;
  }
}

// The word is accepted on either side of --version, and the empty output shows that no version was
// printed.
TEST(AppTest, PositionalUpdateRunsSelfUpdateFirst) {
  for (const auto& args :
       {std::vector<std::string>{"update", "--version"}, std::vector<std::string>{"--version", "update"}}) {
    auto r = RunCli(args);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err.rfind("Update failed: ", 0), 0u);
  }
}

// Several cases hold more than one mistake to fix the order: the sys-id comes first, then the
// credentials, then the format. The first has a bad id, no credentials and a bad format, and only
// the id is reported.
TEST(AppTest, ShowChecksInOrder) {
  struct Case {
    std::vector<std::string> args;
    std::vector<std::pair<std::string, std::string>> env;
    std::string message;
  } cases[] = {
      {{"--sys-id", "ABC", "--format", "bad"}, {}, "sys-id must be a 32-character hex string, got \"ABC\""},
      {{"--sys-id", "0123456789ABCDEF0123456789ABCDEF"},
       {},
       "sys-id must be a 32-character hex string, got \"0123456789ABCDEF0123456789ABCDEF\""},
      {{"--sys-id", kID, "--format", "bad"},
       {},
       "authentication required. Provide either:\n"
       "  OAuth2: --client-id + --client-secret (or SN_CLIENT_ID + SN_CLIENT_SECRET env vars)\n"
       "  Basic:  --user + --pass (or SN_PASSWORD env var)"},
      {{"--sys-id", kID, "--client-id", "c"}, {}, "both --client-id and --client-secret are required for OAuth2"},
      {{"--sys-id", kID}, {{"SN_CLIENT_SECRET", "s"}}, "both --client-id and --client-secret are required for OAuth2"},
      {{"--sys-id", kID, "--user", "u"},
       {{"SN_PASSWORD", ""}},
       "password required via --pass flag or SN_PASSWORD environment variable"},
      {{"--sys-id", kID, "--user", "u", "--pass", "p", "--format", "html"},
       {},
       "invalid format \"html\" (must be full, text, tree, or yaml)"},
      {{"--sys-id", kID, "--client-id", "c", "--format", "<x>"},
       {{"SN_CLIENT_SECRET", "s"}},
       "invalid format \"<x>\" (must be full, text, tree, or yaml)"},
  };
  for (const auto& c : cases) {
    auto args = c.args;
    // Every case is expected to end at a check of its arguments, so no server has to answer at
    // this address.
    args.insert(args.begin(), {"--instance", "http://127.0.0.1:1"});
    auto text = RunCli(args, c.env);
    EXPECT_EQ(text.code, 1);
    EXPECT_EQ(text.err, "Error: " + c.message + "\n");
    EXPECT_EQ(text.out, "");
    // The same mistake is run again with JSON output, where the error moves from standard error to
    // standard output.
    args.insert(args.end(), {"--output", "json"});
    auto json = RunCli(args, c.env);
    EXPECT_EQ(json.code, 1);
    EXPECT_EQ(json.err, "");
    std::string escaped;
    for (char ch : c.message) {
      if (ch == '"') escaped += "\\\"";
      else if (ch == '\n') escaped += "\\n";
      else if (ch == '<') escaped += "\\u003c";
      else if (ch == '>') escaped += "\\u003e";
      else escaped += ch;
    }
    EXPECT_EQ(json.out, "{\"error\":\"" + escaped + "\"}\n");
  }
}

TEST(AppTest, OutputOtherThanJsonIsHumanReadable) {
  auto r = RunCli({"--instance", "x", "--sys-id", "bad", "--output", "yaml"});
  EXPECT_EQ(r.err, "Error: sys-id must be a 32-character hex string, got \"bad\"\n");
  EXPECT_EQ(r.out, "");
}

// The type is case-sensitive, and this error stays plain text on standard error even when JSON is
// asked for.
TEST(AppTest, InitTypeIsCheckedInPlainText) {
  auto r = RunCli({"--init", "--init-type", "Flow", "--output", "json"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, "Error: --init-type must be 'flow' or 'subflow', got \"Flow\"\n");
  EXPECT_EQ(r.out, "");
}

TEST(AppTest, ServerAddressesAreCheckedBeforeAnythingListens) {
  struct Case {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"--serve", "8080"}, "Error: serve address \"8080\": no port (give [host]:port, e.g. :3000 or 0.0.0.0:3000)\n"},
      // --editor is dispatched before --create; its address is checked first.
      {{"--editor", "3000", "--create", "f.yaml"},
       "Warning: --create does nothing for --editor: one command runs at a time\n"
       "Error: editor address \"3000\": no port (give [host]:port, e.g. :3000 or 0.0.0.0:3000)\n"},
  };
  for (const auto& c : cases) {
    auto r = RunCli(c.args);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, c.err);
  }
  // The dispatch order: --init wins over --validate.
  auto both = RunCli({"--init", "--validate", "x.yaml"});
  // Success here also shows that x.yaml was not validated: --init printed its template and
  // --validate only earned a warning.
  EXPECT_EQ(both.code, 0);
  EXPECT_EQ(both.out.rfind("# tavrine YAML Flow Definition\n", 0), 0u);
  EXPECT_EQ(both.err, "Warning: --validate does nothing for --init: one command runs at a time\n");
}

// Repeats a few cases through a real process, covering the exit codes and streams that the
// in-process runs only stand for.
TEST(AppTest, BinaryEndToEnd) {
  auto usage = testsupport::RunBinary({});
  EXPECT_EQ(usage.code, 1);
  EXPECT_EQ(usage.err, cli::kUsageText);
  auto bogus = testsupport::RunBinary({"--bogus"});
  EXPECT_EQ(bogus.code, 2);
  EXPECT_NE(bogus.err.find("Usage of "), std::string::npos);
  auto json = testsupport::RunBinary({"--instance", "x", "--sys-id", "ABC", "--output", "json"});
  EXPECT_EQ(json.code, 1);
  EXPECT_EQ(json.out, "{\"error\":\"sys-id must be a 32-character hex string, got \\\"ABC\\\"\"}\n");
}

}  // namespace
