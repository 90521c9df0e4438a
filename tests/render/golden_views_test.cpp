// The readable views of the sample flows against golden files that were read
// and checked by hand. Regenerate with TAVRINE_UPDATE_GOLDEN=1 and review the
// difference before committing it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "fake_instance.h"
#include "support/test_support.h"

namespace {

// Runs the command line program against a freshly started sample instance. A failed ASSERT returns
// from this function, so after a non-zero exit code the golden file is neither rewritten nor
// compared.
void checkView(const std::string& sysID, const std::vector<std::string>& extra, const std::string& golden) {
  auto inst = testsupport::StartSampleInstance();
  ASSERT_TRUE(inst);
  std::vector<std::string> args{"--instance", inst->BaseURL(), "--sys-id", sysID, "--user", "admin", "--pass", "admin"};
  args.insert(args.end(), extra.begin(), extra.end());
  auto r = testsupport::RunCli(args);
  ASSERT_EQ(r.code, 0) << r.err;
  const std::string path = testsupport::SourcePath("tests/golden/" + golden);
  // The temporary stream is closed at the end of this statement, so the comparison below already
  // reads the new content and passes. Binary mode keeps the line endings as the program wrote
  // them.
  if (std::getenv("TAVRINE_UPDATE_GOLDEN") != nullptr) std::ofstream(path, std::ios::binary) << r.out;
  EXPECT_EQ(r.out, testsupport::ReadFile(path)) << "golden file " << path;
}

TEST(GoldenViewsTest, Flow1Full) { checkView(testsupport::kFlow1, {"--no-color"}, "flow1-full.txt"); }
TEST(GoldenViewsTest, Flow1TextWithInputsAndValues) {
  checkView(testsupport::kFlow1, {"--no-color", "--format", "text", "--inputs", "--values"}, "flow1-text-all.txt");
}
TEST(GoldenViewsTest, Flow1TreeWithValues) {
  checkView(testsupport::kFlow1, {"--no-color", "--format", "tree", "--values"}, "flow1-tree-values.txt");
}
TEST(GoldenViewsTest, Flow2Full) { checkView(testsupport::kFlow2, {"--no-color", "--values"}, "flow2-full.txt"); }
// The only case here without --no-color, so the comparison includes the colour sequences.
TEST(GoldenViewsTest, Flow1FullInColor) { checkView(testsupport::kFlow1, {"--values"}, "flow1-full-color.txt"); }

}  // namespace
