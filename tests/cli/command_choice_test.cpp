// Options that the chosen command does not read are named on standard error
// instead of being passed over in silence.
#include <gtest/gtest.h>

#include "support/test_support.h"

namespace {

using testsupport::RunCli;

TEST(CommandChoiceTest, OptionsTheCommandDoesNotReadAreWarnedAbout) {
  const std::string file = testsupport::WriteTempYAML(RunCli({"--init"}).out, "tavrine-choice-");
  // Warnings are listed in the order they must be printed; an empty list means that none may
  // appear.
  struct Case {
    std::vector<std::string> args;
    std::vector<std::string> warnings;
  };
  // The last two cases are the counterpart: --with-uuid is warned about for --validate but is read
  // by --diff, so there it must pass without a word.
  const Case cases[] = {
      {{"--validate", file, "--scope", "x_app"},
       {"Warning: --scope does nothing for --validate: it works with --export-all\n"}},
      {{"--diff", file, file, "--export-all", "flows"},
       {"Warning: --export-all does nothing for --diff: one command runs at a time\n"}},
      {{"--validate", file, "--with-uuid", "--dry-run"},
       {"Warning: --with-uuid does nothing for --validate: it works with --export, --export-all or --diff\n",
        "Warning: --dry-run does nothing for --validate: it works with --create or --update\n"}},
      {{"--init", "--format", "tree"}, {"Warning: --format does nothing for --init: it works with the show command\n"}},
      {{"--validate", file}, {}},
      {{"--diff", file, file, "--with-uuid"}, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.front() + " " + c.args.back());
    auto r = RunCli(c.args);
    std::string expected;
    for (const auto& w : c.warnings) expected += w;
    // The expected warnings must open standard error; what follows them may be other output of the
    // command.
    EXPECT_EQ(r.err.substr(0, expected.size()), expected) << r.err;
    // Searching from the end of the expected text catches a surplus warning. With none expected,
    // it covers the whole of standard error.
    EXPECT_EQ(r.err.find("Warning: --", expected.size()), std::string::npos) << r.err;
  }
}

}  // namespace
