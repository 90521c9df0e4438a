// Ctrl+C during a fetch: the request in flight is abandoned and the command
// ends through its normal error path.
#include <gtest/gtest.h>
#include <signal.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "fake_instance.h"
#include "support/test_support.h"

namespace {

TEST(InterruptTest, FirstInterruptCancelsTheFetch) {
  fake::Config cfg;
  cfg.hangTables.insert("sys_hub_flow");
  auto inst = testsupport::StartSampleInstance(cfg);
  ASSERT_TRUE(inst);
  char errPath[] = "/tmp/tavrine-interrupt-XXXXXX";
  const int errFd = mkstemp(errPath);
  ASSERT_GE(errFd, 0);
  const std::string url = inst->BaseURL();
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    dup2(errFd, STDERR_FILENO);
    const int devNull = open("/dev/null", O_WRONLY);
    dup2(devNull, STDOUT_FILENO);
    execl(TAVRINE_BINARY, "tavrine", "--instance", url.c_str(), "--sys-id", testsupport::kFlow1, "--user",
          "admin", "--pass", "admin", "--no-color", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(errFd);
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  const auto sentAt = std::chrono::steady_clock::now();
  kill(pid, SIGINT);
  int status = 0;
  pid_t done = 0;
  for (int i = 0; i < 500 && done == 0; ++i) {
    done = waitpid(pid, &status, WNOHANG);
    if (done == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (done == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    FAIL() << "tavrine did not end after the interrupt";
  }
  EXPECT_LT(std::chrono::steady_clock::now() - sentAt, std::chrono::seconds(3));
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  const std::string err = testsupport::ReadFile(errPath);
  std::remove(errPath);
  EXPECT_NE(err.find("Error: fetch flow record: HTTP request: context canceled\n"), std::string::npos) << err;
}

TEST(InterruptTest, InterruptEndsASlowProcessflowCall) {
  fake::Config cfg;
  cfg.processFlowDelay = std::chrono::seconds(120);
  auto inst = testsupport::StartSampleInstance(cfg);
  ASSERT_TRUE(inst);
  char errPath[] = "/tmp/tavrine-interrupt-XXXXXX";
  const int errFd = mkstemp(errPath);
  ASSERT_GE(errFd, 0);
  const std::string url = inst->BaseURL();
  const pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    dup2(errFd, STDERR_FILENO);
    const int devNull = open("/dev/null", O_WRONLY);
    dup2(devNull, STDOUT_FILENO);
    execl(TAVRINE_BINARY, "tavrine", "--instance", url.c_str(), "--sys-id", testsupport::kFlow1, "--user",
          "admin", "--pass", "admin", "--no-color", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(errFd);
  // Interrupt once the processflow request is waiting for its answer.
  bool waiting = false;
  for (int i = 0; i < 1000 && !waiting; ++i) {
    for (const auto& r : inst->Requests()) {
      waiting = waiting || r.path.rfind("/api/now/processflow/flow/", 0) == 0;
    }
    if (!waiting) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_TRUE(waiting);
  kill(pid, SIGINT);
  // The answer would take two minutes; the bound is generous.
  int status = 0;
  pid_t done = 0;
  for (int i = 0; i < 2000 && done == 0; ++i) {
    done = waitpid(pid, &status, WNOHANG);
    if (done == 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (done == 0) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    std::remove(errPath);
    FAIL() << "tavrine did not end after the interrupt";
  }
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  const std::string err = testsupport::ReadFile(errPath);
  std::remove(errPath);
  const std::string tail = "context canceled\n";
  ASSERT_GE(err.size(), tail.size());
  EXPECT_EQ(err.substr(err.size() - tail.size()), tail) << err;
  EXPECT_NE(err.find("\nError: "), std::string::npos) << err;
}

}  // namespace
