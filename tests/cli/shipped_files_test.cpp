// The files shipped beside the program keep up with its options: the man page
// and the three shell completions name every option the parser knows.

#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <sstream>

#include "cli/flag_set.h"
#include "cli/options.h"
#include "fake_instance.h"
#include "platform/os.h"
#include "support/test_support.h"

namespace {

// Every option name, read from the help listing ("  -name string").
std::vector<std::string> optionNames() {
  cli::FlagSet flags;
  cli::Options options;
  cli::RegisterOptions(flags, options);
  std::ostringstream help;
  flags.PrintHelp("tavrine", help);
  std::istringstream in(help.str());
  std::vector<std::string> names;
  std::string line;
  while (std::getline(in, line)) {
    if (line.rfind("  -", 0) != 0) continue;
    const std::string rest = line.substr(3);
    names.push_back(rest.substr(0, rest.find(' ')));
  }
  return names;
}

// How a roff source writes "--name": every dash escaped.
std::string roffOption(const std::string& name) {
  std::string out = "\\-\\-";
  for (char c : name) out += c == '-' ? std::string("\\-") : std::string(1, c);
  return out;
}

TEST(ShippedFilesTest, ManPageAndCompletionsNameEveryOption) {
  const auto names = optionNames();
  ASSERT_GT(names.size(), 20u);
  const std::string man = testsupport::ReadFile(testsupport::SourcePath("docs/man/tavrine.1"));
  ASSERT_FALSE(man.empty());
  for (const auto& name : names) EXPECT_NE(man.find(roffOption(name)), std::string::npos) << name;
  for (const char* file : {"completions/tavrine.bash", "completions/_tavrine", "completions/tavrine.ps1"}) {
    const std::string text = testsupport::ReadFile(testsupport::SourcePath(file));
    ASSERT_FALSE(text.empty()) << file;
    for (const auto& name : names) {
      // A whole option: "--format" must not pass on the strength of "--format-x".
      bool found = false;
      for (size_t at = text.find("--" + name); at != std::string::npos && !found; at = text.find("--" + name, at + 1)) {
        const size_t end = at + 2 + name.size();
        found = end == text.size() || !(std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '-');
      }
      EXPECT_TRUE(found) << file << " lacks --" << name;
    }
  }
}

TEST(ShippedFilesTest, FakeInstanceHelpNamesItsDefaultCredentials) {
  std::error_code ec;
  const auto run = platform::RunProgram(FAKE_INSTANCE_BINARY, {"--help"}, ec);
  ASSERT_FALSE(ec) << ec.message();
  const std::string& out = run.output;
  EXPECT_TRUE(run.exitedNormally && run.exitCode == 0) << out;
  const fake::Config defaults;
  for (const auto& credential : {defaults.user, defaults.password, defaults.clientID, defaults.clientSecret}) {
    EXPECT_NE(out.find(credential), std::string::npos) << credential << " in\n" << out;
  }
  EXPECT_NE(out.find("--data DIR"), std::string::npos);
}

}  // namespace
