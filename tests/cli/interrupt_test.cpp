// Ctrl+C during a fetch: the request in flight is abandoned and the command
// ends through its normal error path.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <thread>

#include "fake_instance.h"
#include "support/test_support.h"

namespace {

using namespace std::chrono_literals;

std::vector<std::string> showArgs(const std::string& url) {
  return {"--instance", url, "--sys-id", testsupport::kFlow1, "--user", "admin", "--pass", "admin", "--no-color"};
}

TEST(InterruptTest, FirstInterruptCancelsTheFetch) {
  fake::Config cfg;
  cfg.hangTables.insert("sys_hub_flow");
  auto inst = testsupport::StartSampleInstance(cfg);
  ASSERT_TRUE(inst);
  testsupport::BinaryProcess proc(showArgs(inst->BaseURL()));
  // Interrupt once the flow record request is waiting for its answer: a fixed
  // pause can end before a slow start has installed the handler.
  bool waiting = false;
  for (int i = 0; i < 1000 && !waiting; ++i) {
    for (const auto& r : inst->Requests()) {
      waiting = waiting || r.path == "/api/now/table/sys_hub_flow";
    }
    if (!waiting) std::this_thread::sleep_for(10ms);
  }
  EXPECT_TRUE(waiting);
  const auto sentAt = std::chrono::steady_clock::now();
  if (!proc.Signal(SIGINT)) GTEST_SKIP() << "this system does not send console control events (Wine)";
  const auto code = proc.WaitForExit(5s);
  ASSERT_TRUE(code) << "tavrine did not end after the interrupt";
  EXPECT_LT(std::chrono::steady_clock::now() - sentAt, 3s);
  EXPECT_EQ(*code, 1);
  const std::string err = proc.Err();
  EXPECT_NE(err.find("Error: fetch flow record: HTTP request: context canceled\n"), std::string::npos) << err;
}

TEST(InterruptTest, InterruptEndsASlowProcessflowCall) {
  fake::Config cfg;
  cfg.processFlowDelay = std::chrono::seconds(120);
  auto inst = testsupport::StartSampleInstance(cfg);
  ASSERT_TRUE(inst);
  testsupport::BinaryProcess proc(showArgs(inst->BaseURL()));
  // Interrupt once the processflow request is waiting for its answer.
  bool waiting = false;
  for (int i = 0; i < 1000 && !waiting; ++i) {
    for (const auto& r : inst->Requests()) {
      waiting = waiting || r.path.rfind("/api/now/processflow/flow/", 0) == 0;
    }
    if (!waiting) std::this_thread::sleep_for(10ms);
  }
  EXPECT_TRUE(waiting);
  if (!proc.Signal(SIGINT)) GTEST_SKIP() << "this system does not send console control events (Wine)";
  // The answer would take two minutes; the bound is generous.
  const auto code = proc.WaitForExit(20s);
  ASSERT_TRUE(code) << "tavrine did not end after the interrupt";
  EXPECT_EQ(*code, 1);
  const std::string err = proc.Err();
  const std::string tail = "context canceled\n";
  ASSERT_GE(err.size(), tail.size());
  EXPECT_EQ(err.substr(err.size() - tail.size()), tail) << err;
  EXPECT_EQ(err.rfind("Error: ", 0), 0u) << err;
}

}  // namespace
