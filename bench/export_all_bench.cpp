// The export of a whole scope as a user runs it: the tavrine program exporting
// 200 generated flows of the fake instance into an empty folder through a
// relay with a 50 ms round-trip time, with the default bound of 8
// connections. The network limit is the run's requests spread over the
// connections, one round trip each: requests ÷ connections × RTT (the goal is
// at most 1.3 times that). Also times the run after it, which finds nothing
// changed, and checks that each flow costs the requests of one --export.
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "delay_proxy.h"
#include "fake_instance.h"
#include "generated_flows.h"
#include "process_run.h"

namespace {

namespace fs = std::filesystem;

constexpr auto kRtt = std::chrono::milliseconds(50);
constexpr int kFlows = 200;
constexpr int kConnections = 8;  // the default of --connections
constexpr int kRuns = 3;

// CPU time of this process so far: the fake instance and the relay, which
// share the machine with the program measured.
double ownCpuMs() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  auto ms = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1000.0 + t.tv_usec / 1000.0; };
  return ms(u.ru_utime) + ms(u.ru_stime);
}

}  // namespace

// An argument names another tavrine program to measure.
int main(int argc, char** argv) {
  const std::string tavrine = argc > 1 ? argv[1] : TAVRINE_BINARY;
  const fs::path work = fs::temp_directory_path() / "tavrine-export-all-bench";
  fs::remove_all(work);
  fs::create_directories(work);
  std::vector<std::string> env = bench::EnvironmentWithoutProxies();
  bench::SetVariable(env, "HOME", work.string());  // no update-check cache of the user's

  fake::Config cfg;
  cfg.dataDir = std::string(TAVRINE_SOURCE_DIR) + "/samples/instance";
  cfg.generatedFlows = kFlows;
  cfg.compressAnswers = false;
  fake::FakeInstance inst(cfg);
  std::string error;
  if (!inst.Start(&error)) {
    std::fprintf(stderr, "fake instance: %s\n", error.c_str());
    return 1;
  }
  delay::DelayProxy proxy("127.0.0.1", inst.Port(), kRtt);
  if (!proxy.Start(&error)) {
    std::fprintf(stderr, "delay proxy: %s\n", error.c_str());
    return 1;
  }
  const std::string url = "http://127.0.0.1:" + std::to_string(proxy.Port());
  const std::string errFile = (work / "stderr.txt").string();
  auto run = [&](const std::vector<std::string>& extra) {
    std::vector<std::string> argv{tavrine, "--instance", url, "--user", "admin", "--pass", "admin"};
    argv.insert(argv.end(), extra.begin(), extra.end());
    inst.ResetCounters();
    proxy.ResetCount();
    const bench::ProcessRun r = bench::RunProcess(argv, env, "", errFile);
    if (r.exitCode != 0) {
      std::fprintf(stderr, "tavrine failed (exit %d); its standard error is in %s\n", r.exitCode, errFile.c_str());
    }
    return r;
  };

  // One flow alone, as --export fetches it.
  if (run({"--export", fake::GeneratedID(1, fake::kGeneratedTemplateFlow)}).exitCode != 0) return 1;
  const size_t perFlow = inst.RequestCount();

  std::printf("export-all of %d flows through the delay proxy (%d ms RTT), %d connections, %d runs\n", kFlows,
              static_cast<int>(kRtt.count()), kConnections, kRuns);
  std::printf(
      "run   requests  per flow  connections  peak   wall ms  limit ms  ratio  cpu ms  server cpu ms  again ms\n");
  std::vector<double> walls;
  size_t requests = 0;
  for (int i = 1; i <= kRuns; ++i) {
    const std::string dir = (work / ("run" + std::to_string(i))).string();
    const double serverBefore = ownCpuMs();
    const bench::ProcessRun full = run({"--export-all", dir, "--scope", fake::kGeneratedScopeID});
    if (full.exitCode != 0) return 1;
    const double serverCpu = ownCpuMs() - serverBefore;
    requests = inst.RequestCount();
    const size_t connections = proxy.ConnectionCount();
    const int peak = inst.PeakConcurrency();
    const double listing = 1;  // one page of the scope's flows
    const double flowRequests = (static_cast<double>(requests) - listing) / kFlows;
    const bench::ProcessRun again = run({"--export-all", dir, "--scope", fake::kGeneratedScopeID});
    if (again.exitCode != 0) return 1;
    const double limit = static_cast<double>(requests) / kConnections * static_cast<double>(kRtt.count());
    walls.push_back(full.wallMs);
    std::printf("%3d %10zu %9.2f %12zu %5d %9.0f %9.0f %6.2f %7.0f %14.0f %9.0f\n", i, requests, flowRequests,
                connections, peak, full.wallMs, limit, full.wallMs / limit, full.cpuMs, serverCpu, again.wallMs);
    std::fflush(stdout);
  }
  const double limit = static_cast<double>(requests) / kConnections * static_cast<double>(kRtt.count());
  const double median = bench::Median(walls);
  std::printf(
      "export-all: median %.0f ms; network limit %.0f ms (%zu requests / %d connections x %d ms); "
      "median/limit %.2f (goal <= 1.30); %zu requests per flow alone\n",
      median, limit, requests, kConnections, static_cast<int>(kRtt.count()), median / limit, perFlow);
  proxy.Stop();
  inst.Stop();
  fs::remove_all(work);
  return 0;
}
