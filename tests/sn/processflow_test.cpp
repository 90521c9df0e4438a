/*
 * Fetches a flow's process flow document from a fake instance, then feeds handwritten JSON
 * straight to the decoder. The first test checks the address asked for, the decoded sample and the
 * error for a flow without a document. The second settles which JSON types are refused and which
 * gaps are accepted.
 */
#include "sn/processflow.h"

#include <gtest/gtest.h>

#include "fake_instance.h"
#include "support/test_support.h"

namespace {

TEST(ProcessFlowTest, FetchesAndDecodesTheSample) {
  auto inst = testsupport::StartSampleInstance();
  ASSERT_TRUE(inst);
  auto client = sn::NewClient(inst->BaseURL(), "admin", "admin", testsupport::TestClientOptions());
  auto pf = sn::FetchProcessFlowCtx(util::Context::Background(), client, testsupport::kFlow1);
  ASSERT_TRUE(pf.ok()) << pf.error().message();
  const auto& d = pf->Result.Data;
  EXPECT_EQ(d.ActionInstances.size(), 3u);
  EXPECT_EQ(d.Stages.size(), 2u);
  EXPECT_EQ(d.Stages.at("triage").ComponentIndexes, (std::vector<int64_t>{1}));
  // Read before the next fetch, because back() is simply the latest request.
  EXPECT_EQ(inst->Requests().back().target,
            std::string("/api/now/processflow/flow/") + testsupport::kFlow1 + "?sysparm_transaction_scope=global");

  // The sample has no document for this flow; the error names the flow so that a caller can report
  // it as is.
  auto missing = sn::FetchProcessFlowCtx(util::Context::Background(), client, testsupport::kFlow2);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().message(),
            std::string("processflow API not available (404) for flow ") + testsupport::kFlow2);
}

// The type of "order" depends on its place: text in an action instance, a number in an input or a
// stage.
TEST(ProcessFlowTest, MemberTypesAreStrict) {
  auto ok = sn::DecodeProcessFlowResponse(R"({"result":{"data":{"actionInstances":[
      {"id":"a","order":"1","inputs":[{"name":"x","script":{"k":{"script":"s"}},"order":3},
                                      {"name":"y","script":null}]}]}}})");
  ASSERT_TRUE(ok.ok()) << ok.error().message();
  const auto& inputs = ok->Result.Data.ActionInstances[0].Inputs;
  ASSERT_TRUE(inputs[0].Script.has_value());
  EXPECT_TRUE(inputs[0].Script->is_object());
  // A null script decodes like an absent one.
  EXPECT_FALSE(inputs[1].Script.has_value());

  // Each body has one member of the wrong type, and that alone fails the whole decode.
  for (const char* bad : {R"({"result":{"data":{"actionInstances":[{"order":1}]}}})",
                          R"({"result":{"data":{"stages":{"s":{"order":"1"}}}}})",
                          R"({"result":{"data":{"flowLogicInstances":[{"inputs":[{"mandatory":"yes"}]}]}}})",
                          R"({"result":{"data":{"stages":{"s":{"componentIndexes":[1.5]}}}}})", R"({"result":[]})"}) {
    EXPECT_FALSE(sn::DecodeProcessFlowResponse(bad).ok()) << bad;
  }
  // Missing members are no error; they leave empty containers.
  auto empty = sn::DecodeProcessFlowResponse(R"({"other":1})");
  ASSERT_TRUE(empty.ok());
  EXPECT_TRUE(empty->Result.Data.ActionInstances.empty());
  EXPECT_TRUE(empty->Result.Data.Stages.empty());
}

}  // namespace
