// Fetches sample flow 1 from the fake instance with latency added to every
// request, over HTTP and over TLS, and reports wall time, requests and
// connections. The critical path is five round trips (stage 1: 1, stage 2: 2,
// stage 3: 1, stage 5: 1).
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <sstream>

#include "fake_instance.h"
#include "test_certificate.h"
#include "sn/fetch_pipeline.h"

namespace {

constexpr auto kLatency = std::chrono::milliseconds(50);
constexpr int kRuns = 5;

int run(bool tls, const std::string& certDir) {
  fake::Config cfg;
  cfg.dataDir = std::string(TAVRINE_SOURCE_DIR) + "/samples/instance";
  cfg.latency = kLatency;
  sn::ClientOptions opts;
  if (tls) {
    cfg.certFile = certDir + "/cert.pem";
    cfg.keyFile = certDir + "/key.pem";
    opts.http.caFile = cfg.certFile;
  }
  fake::FakeInstance inst(cfg);
  std::string error;
  if (!inst.Start(&error)) {
    std::fprintf(stderr, "fake instance: %s\n", error.c_str());
    return 1;
  }
  double best = 1e9, total = 0;
  for (int i = 0; i < kRuns; ++i) {
    // A new client per run, as one command has: connections and TLS set-up included.
    auto client = sn::NewClient(inst.BaseURL(), "admin", "admin", opts);
    inst.ResetCounters();
    std::ostringstream warnings;
    const auto start = std::chrono::steady_clock::now();
    auto data = sn::FetchAllCtx(util::Context::Background(), client, "5f2e8c1a9b3d4e7f8a6b1c2d3e4f5a60",
                                sn::ActionIO::Skip, nullptr, warnings);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (!data.ok()) {
      std::fprintf(stderr, "fetch failed: %s\n", data.error().message().c_str());
      return 1;
    }
    best = std::min(best, ms);
    total += ms;
    std::printf("%-5s run %d: %7.1f ms, %zu requests, %zu connections, peak %d in flight\n", tls ? "https" : "http",
                i + 1, ms, inst.RequestCount(), inst.ConnectionCount(), inst.PeakConcurrency());
  }
  const double target = 1.3 * 5 * static_cast<double>(kLatency.count());
  std::printf("%-5s best %.1f ms, mean %.1f ms (target %.0f ms: %s)\n", tls ? "https" : "http", best, total / kRuns,
              target, best <= target ? "met" : "missed");
  inst.Stop();
  return 0;
}

}  // namespace

int main() {
  const std::string dir = std::filesystem::temp_directory_path() / "tavrine-bench-cert";
  std::filesystem::create_directories(dir);
  if (run(false, dir) != 0) return 1;
  if (bench::MakeCertificate(dir).empty()) {
    std::fprintf(stderr, "openssl is needed for the TLS run\n");
    return 1;
  }
  return run(true, dir);
}
