// One record's writes and raw reads against the fake instance.
#include "sn/table_write.h"

#include <gtest/gtest.h>

#include "fake_instance.h"
#include "sn/table_read.h"
#include "support/test_support.h"

namespace {

constexpr const char* kID = "0123456789abcdef0123456789abcdef";

// The order of the members matters: the client's initializer reads the base URL from inst, and
// destruction in reverse order removes the client before its instance.
struct TableWriteFixture : ::testing::Test {
  std::unique_ptr<fake::FakeInstance> inst = testsupport::StartSampleInstance();
  sn::Client client = sn::NewClient(inst->BaseURL(), "admin", "admin", testsupport::TestClientOptions());
  util::Context ctx = util::Context::Background();
};

TEST_F(TableWriteFixture, ChangesAreSentAndReadBackAsStored) {
  ASSERT_TRUE(sn::WriteRecordCtx(ctx, client,
                                 {sn::WriteMethod::Insert, "sys_hub_flow_stage", kID,
                                  R"({"sys_id":"0123456789abcdef0123456789abcdef","label":"Start","order":"1"})"}));
  // A PATCH carries its body: only the fields it names change.
  ASSERT_TRUE(
      sn::WriteRecordCtx(ctx, client, {sn::WriteMethod::Update, "sys_hub_flow_stage", kID, R"({"label":"Go"})"}));
  auto rows = sn::ReadRecordsCtx(ctx, client, "sys_hub_flow_stage", {kID, "ffffffffffffffffffffffffffffffff"});
  ASSERT_TRUE(rows) << rows.error().message();
  ASSERT_EQ(rows->size(), 1u);  // a sys_id the table lacks is left out
  const sn::RawRecord& r = rows->at(kID);
  EXPECT_EQ(r.at("label"), "Go");
  // Set by the insert and not named in the update, so it has to survive.
  EXPECT_EQ(r.at("order"), "1");
  // Neither request sends this field; the instance counts the one update itself.
  EXPECT_EQ(r.at("sys_mod_count"), "1");
}

// Each call hides syntax in a name: a path step, an extra query condition, a query string. Passed
// on, the second would match records other than the one asked for.
TEST_F(TableWriteFixture, NamesThatWouldChangeTheAddressAreRefused) {
  EXPECT_FALSE(sn::ReadRecordsCtx(ctx, client, "sys_hub_flow/../x", {kID}));
  EXPECT_FALSE(sn::ReadRecordsCtx(ctx, client, "sys_hub_flow", {"abc^ORactive=true"}));
  EXPECT_FALSE(sn::WriteRecordCtx(ctx, client, {sn::WriteMethod::Delete, "sys_hub_flow?x=1", kID, ""}));
  // The refusal comes before anything is sent, so even the delete never reaches the instance.
  EXPECT_EQ(inst->RequestCount(), 0u);
}

}  // namespace
