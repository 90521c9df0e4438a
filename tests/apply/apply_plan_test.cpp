// The applier against a fake instance that stops answering mid-run.
#include <gtest/gtest.h>

#include <chrono>

#include "apply/apply_plan.h"
#include "apply/encode_flow.h"
#include "apply/layout.h"
#include "fake_instance.h"
#include "schema/flow_def_reader.h"
#include "schema/template.h"
#include "support/test_support.h"

namespace {

using namespace std::chrono_literals;

// When a delete gets no answer, the instance is out of reach: the undo
// lists what is left instead of waiting out one request timeout per record.
TEST(ApplyPlanTest, AnUndoThatGetsNoAnswerStopsTrying) {
  fake::Config cfg;
  cfg.writeStatus[3] = 500;                                       // the run fails at its third write
  for (int nth = 7; nth <= 12; ++nth) cfg.writeDelay[nth] = 30s;  // no delete answers in time
  auto inst = testsupport::StartSampleInstance(cfg);
  ASSERT_TRUE(inst);
  auto def = schema::Parse(schema::GenerateTemplate("flow", "Reach"));
  ASSERT_TRUE(def) << def.error().message();
  auto ids = apply::CountingIds();
  const apply::Layout layout = apply::LayOut(*def, *ids);
  apply::ResolvedNames names;
  names.actions["lookup_record"] = {std::string(32, 'a'), "Look Up Record"};
  names.actions["update_record"] = {std::string(32, 'b'), "Update Record"};
  auto plan = apply::EncodeFlow(*def, layout, names, *ids);
  ASSERT_TRUE(plan) << plan.error().message();
  ASSERT_EQ(plan->calls.size(), 6u);  // flow, trigger, its flow inputs current and table_name, two steps

  sn::ClientOptions options = testsupport::TestClientOptions();
  options.http.timeout = 2s;
  const sn::Client client = sn::NewClient(inst->BaseURL(), "admin", "admin", options);
  const apply::ApplyOutcome outcome = apply::ApplyPlanCtx(util::Context::Background(), client, *plan);
  ASSERT_FALSE(outcome.ok());
  EXPECT_EQ(outcome.undone, 0u);
  EXPECT_EQ(outcome.leftBehind.size(), 6u);  // every record sent is named
  size_t deletes = 0;
  for (const auto& w : inst->Writes()) deletes += w.method == "DELETE" ? 1 : 0;
  EXPECT_EQ(deletes, 1u);
}

}  // namespace
