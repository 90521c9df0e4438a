/*
 * Checks how command-line arguments become option values, and what is printed when they cannot.
 * Each test goes through parse(), which registers the program's real options, so names, defaults
 * and help texts are covered together with the parser. Accepted arguments are judged by the filled
 * options and the leftover arguments, refused ones by the outcome and the captured error text. A
 * change to an option's help text or default can therefore fail a test here.
 */
#include "cli/flag_set.h"

#include <gtest/gtest.h>

#include <sstream>

#include "cli/options.h"

namespace {

struct Parsed {
  cli::FlagSet::Outcome outcome;
  cli::Options options;
  cli::FlagSet flags;
  std::string err;
};

Parsed parse(const std::vector<std::string>& args) {
  Parsed p;
  cli::RegisterOptions(p.flags, p.options);
  std::ostringstream err;
  p.outcome = p.flags.Parse(args, "tavrine", err);
  p.err = err.str();
  return p;
}

TEST(FlagSetTest, AcceptedForms) {
  using O = cli::FlagSet::Outcome;
  // One dash or two mean the same. A boolean takes a value only after "=", so "--values" leaves
  // the next argument alone.
  auto p = parse({"-instance", "https://x", "--sys-id=abc", "--values", "-inputs=false", "--no-color=T", "--user",
                  "--pass", "rest", "--format", "tree"});
  ASSERT_EQ(p.outcome, O::Ok);
  EXPECT_EQ(p.options.instance, "https://x");
  EXPECT_EQ(p.options.sysID, "abc");
  EXPECT_TRUE(p.options.values);
  EXPECT_FALSE(p.options.inputs);
  EXPECT_TRUE(p.options.noColor);
  EXPECT_EQ(p.options.user, "--pass");  // a string option takes the next argument as it is
  EXPECT_EQ(p.options.format, "full");  // parsing stopped at "rest"
  EXPECT_EQ(p.flags.Args(), (std::vector<std::string>{"rest", "--format", "tree"}));
  EXPECT_EQ(p.options.initName, "My Flow");

  // "--" ends the options and is itself dropped, so "--bogus" is left over and not an error.
  auto dashes = parse({"--version", "--", "--bogus"});
  ASSERT_EQ(dashes.outcome, O::Ok);
  EXPECT_EQ(dashes.flags.Args(), std::vector<std::string>{"--bogus"});
}

TEST(FlagSetTest, BooleanSpellings) {
  for (const char* t : {"1", "t", "T", "true", "TRUE", "True"}) {
    auto p = parse({std::string("--debug=") + t});
    EXPECT_TRUE(p.options.debug) << t;
  }
  for (const char* f : {"0", "f", "F", "false", "FALSE", "False"}) {
    // The plain --debug sets true first, so the false must come from the second spelling: the
    // later one wins.
    auto p = parse({"--debug", std::string("--debug=") + f});
    EXPECT_FALSE(p.options.debug) << f;
  }
}

TEST(FlagSetTest, ErrorsPrintMessageThenHelp) {
  struct Case {
    std::vector<std::string> args;
    std::string firstLine;
  } cases[] = {
      {{"--bogus"}, "flag provided but not defined: -bogus"},
      {{"-x=1"}, "flag provided but not defined: -x"},
      {{"--instance"}, "flag needs an argument: -instance"},
      {{"--debug=yes"}, "invalid boolean value \"yes\" for -debug: parse error"},
      {{"--debug="}, "invalid boolean value \"\" for -debug: parse error"},
      {{"---x"}, "bad flag syntax: ---x"},
      {{"-=x"}, "bad flag syntax: -=x"},
  };
  // Messages show a name with one dash, however it was typed, and the usage text follows the
  // message.
  for (const auto& c : cases) {
    auto p = parse(c.args);
    EXPECT_EQ(p.outcome, cli::FlagSet::Outcome::Error);
    EXPECT_EQ(p.err.substr(0, p.err.find('\n')), c.firstLine);
    EXPECT_NE(p.err.find("\nUsage of tavrine:\n"), std::string::npos);
  }
}

TEST(FlagSetTest, HelpListing) {
  for (const char* h : {"-h", "-help", "--h", "--help"}) {
    auto p = parse({h});
    EXPECT_EQ(p.outcome, cli::FlagSet::Outcome::Help) << h;
    EXPECT_EQ(p.err.rfind("Usage of tavrine:\n  -client-id string\n", 0), 0u);
  }
  auto p = parse({"--help"});
  EXPECT_NE(p.err.find("  -debug\n    \tEnable debug output\n  -dev\n"), std::string::npos);
  EXPECT_NE(p.err.find("  -format string\n    \tOutput format: full, text, tree, yaml (default \"full\")\n"),
            std::string::npos);
  EXPECT_NE(p.err.find("  -init-name string\n    \tFlow name for --init template (default \"My Flow\")\n"),
            std::string::npos);
  // Pins the end of the listing: an option listed after -with-uuid needs a change here.
  const std::string last = "  -with-uuid\n    \tInclude identity metadata in export (sys_id, step UUIDs, _metadata)\n";
  EXPECT_EQ(p.err.substr(p.err.size() - last.size()), last);
}

}  // namespace
