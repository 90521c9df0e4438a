// The JSON form of each sample flow, fetched from the fake instance, against a
// golden file that was read and checked by hand. Regenerate with
// TAVRINE_UPDATE_GOLDEN=1 and review the difference before committing it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "fake_instance.h"
#include "model/assembly.h"
#include "model/flow_json.h"
#include "sn/fetch_pipeline.h"
#include "support/test_support.h"

namespace {

void checkGolden(const std::string& sysID, bool inputs, const std::string& golden) {
  auto inst = testsupport::StartSampleInstance();
  ASSERT_TRUE(inst);
  auto client = sn::NewClient(inst->BaseURL(), "admin", "admin", testsupport::TestClientOptions());
  std::ostringstream warnings;
  auto data = sn::FetchAllCtx(util::Context::Background(), client, sysID,
                              inputs ? sn::ActionIO::Fetch : sn::ActionIO::Skip, nullptr, warnings);
  ASSERT_TRUE(data.ok()) << data.error().message();
  auto flow = model::BuildFlow(*data);
  ASSERT_TRUE(flow.ok());
  const std::string json = model::FlowToJSON(**flow);
  const std::string path = testsupport::SourcePath("tests/golden/" + golden);
  if (std::getenv("TAVRINE_UPDATE_GOLDEN") != nullptr) {
    std::ofstream(path, std::ios::binary) << json;
  }
  EXPECT_EQ(json, testsupport::ReadFile(path)) << "golden file " << path;
  EXPECT_EQ(warnings.str(), "");
}

TEST(GoldenJsonTest, SampleFlow) { checkGolden(testsupport::kFlow1, false, "flow1.json"); }
TEST(GoldenJsonTest, SampleFlowWithInputs) { checkGolden(testsupport::kFlow1, true, "flow1-inputs.json"); }
TEST(GoldenJsonTest, SampleSubflow) { checkGolden(testsupport::kFlow2, false, "flow2.json"); }

}  // namespace
