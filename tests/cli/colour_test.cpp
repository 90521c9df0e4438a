// The program's own reports on standard output (a difference, a plan) are
// coloured only on a terminal, and never with --no-color or NO_COLOR.
#include <gtest/gtest.h>

#include "fake_instance.h"
#include "support/test_support.h"

namespace {

using testsupport::RunCli;

// Passed to RunCliWith to make the program believe its output is a terminal, so the test needs no
// real one.
void outOnTerminal(cli::Io& io) { io.outIsTerminal = true; }

TEST(ColourTest, ReportsAreColouredOnlyOnATerminal) {
  auto inst = testsupport::StartSampleInstance();
  ASSERT_TRUE(inst);
  testsupport::AddCreateDefinitions(*inst);
  const std::string starter = RunCli({"--init"}).out;
  const std::string a = testsupport::WriteTempYAML(starter, "tavrine-colour-");
  std::string edited = starter;
  // The 7 is the length of "My Flow". The rename gives --diff a difference to report; two equal
  // files would leave nothing to colour.
  edited.replace(edited.find("My Flow"), 7, "Our Flow");
  const std::string b = testsupport::WriteTempYAML(edited, "tavrine-colour-");
  struct Report {
    const char* what;
    std::vector<std::string> args;
  };
  // The plan is a dry run, so repeating it four times creates no flow on the instance.
  const Report reports[] = {
      {"difference", {"--diff", a, b}},
      {"plan", {"--instance", inst->BaseURL(), "--user", "admin", "--pass", "admin", "--create", a, "--dry-run"}},
  };
  for (const auto& r : reports) {
    SCOPED_TRACE(r.what);
    const auto terminal = testsupport::RunCliWith(outOnTerminal, r.args);
    // Colour sequences begin with the escape character, so its presence or absence decides each
    // check.
    EXPECT_NE(terminal.out.find('\x1b'), std::string::npos) << terminal.out;
    const auto pipe = RunCli(r.args);
    EXPECT_EQ(pipe.out.find('\x1b'), std::string::npos) << pipe.out;
    const auto noColorEnv = testsupport::RunCliWith(outOnTerminal, r.args, {{"NO_COLOR", "1"}});
    EXPECT_EQ(noColorEnv.out.find('\x1b'), std::string::npos) << noColorEnv.out;
    auto withFlag = r.args;
    withFlag.push_back("--no-color");
    const auto noColorFlag = testsupport::RunCliWith(outOnTerminal, withFlag);
    EXPECT_EQ(noColorFlag.out.find('\x1b'), std::string::npos) << noColorFlag.out;
    // Beyond having no colour, the flag must give exactly the text a pipe receives.
    EXPECT_EQ(noColorFlag.out, pipe.out);
  }
}

}  // namespace
