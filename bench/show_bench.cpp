// The whole show command as a user runs it: the tavrine program, start-up and
// exit included, showing sample flow 1 of the fake instance through a relay
// that delays every packet by half a round trip and every new connection by
// one round trip, over HTTP and over TLS (certificate verified), at several
// round-trip times. Compares the median wall time with the network limit: the
// five round trips of the fetch stages plus the set-up of the first connection
// (TCP, and over TLS its handshake).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "delay_proxy.h"
#include "fake_instance.h"
#include "test_certificate.h"
#include "process_run.h"

namespace {

constexpr int kRuns = 7;
constexpr int kRttsMs[] = {20, 50, 100};
constexpr const char* kFlow = "5f2e8c1a9b3d4e7f8a6b1c2d3e4f5a60";

bool runProtocol(const std::string& tavrine, bool tls, const std::string& certDir) {
  fake::Config cfg;
  cfg.dataDir = std::string(TAVRINE_SOURCE_DIR) + "/samples/instance";
  std::vector<std::string> env = bench::EnvironmentWithoutProxies();
  bench::SetVariable(env, "HOME", certDir);  // no update-check cache of the user's
  if (tls) {
    cfg.certFile = certDir + "/cert.pem";
    cfg.keyFile = certDir + "/key.pem";
    bench::SetVariable(env, "SSL_CERT_FILE", cfg.certFile);
  }
  fake::FakeInstance inst(cfg);
  std::string error;
  if (!inst.Start(&error)) {
    std::fprintf(stderr, "fake instance: %s\n", error.c_str());
    return false;
  }
  const int rtts = tls ? 7 : 6;
  for (const int rttMs : kRttsMs) {
    delay::DelayProxy proxy("127.0.0.1", inst.Port(), std::chrono::milliseconds(rttMs));
    if (!proxy.Start(&error)) {
      std::fprintf(stderr, "delay proxy: %s\n", error.c_str());
      return false;
    }
    const std::string url = std::string(tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(proxy.Port());
    const std::vector<std::string> argv{tavrine,  "--instance", url,      "--sys-id", kFlow,
                                        "--user", "admin",      "--pass", "admin"};
    std::vector<double> walls, cpus;
    size_t requests = 0, connections = 0;
    int peak = 0;
    for (int i = 0; i < kRuns; ++i) {
      inst.ResetCounters();
      proxy.ResetCount();
      const std::string errFile = certDir + "/stderr.txt";
      const bench::ProcessRun run = bench::RunProcess(argv, env, "", errFile);
      if (run.exitCode != 0) {
        std::fprintf(stderr, "tavrine failed (exit %d) on %s; its standard error is in %s\n", run.exitCode, url.c_str(),
                     errFile.c_str());
        return false;
      }
      walls.push_back(run.wallMs);
      cpus.push_back(run.cpuMs);
      requests = inst.RequestCount();
      connections = proxy.ConnectionCount();
      peak = inst.PeakConcurrency();
    }
    const double median = bench::Median(walls);
    const double limit = rtts * rttMs;
    std::printf("%-5s %4d ms %9zu %12zu %5d %10.1f %9.0f %6.2f %7.1f\n", tls ? "https" : "http", rttMs, requests,
                connections, peak, median, limit, median / limit, bench::Median(cpus));
    std::fflush(stdout);
    proxy.Stop();
  }
  inst.Stop();
  return true;
}

}  // namespace

// An argument names another tavrine program to measure (an older build, say).
int main(int argc, char** argv) {
  const std::string tavrine = argc > 1 ? argv[1] : TAVRINE_BINARY;
  const std::string dir = std::filesystem::temp_directory_path() / "tavrine-show-bench";
  std::filesystem::create_directories(dir);
  std::printf("show sample flow 1 through the delay proxy, median of %d runs of the program\n", kRuns);
  std::printf("limit: 6 RTT over http (5 stages + TCP), 7 RTT over https (+ TLS handshake)\n");
  std::printf("proto   rtt   requests  connections  peak  median ms  limit ms  ratio  cpu ms\n");
  if (!runProtocol(tavrine, false, dir)) return 1;
  if (bench::MakeCertificate(dir).empty()) {
    std::fprintf(stderr, "openssl is needed for the TLS runs\n");
    return 1;
  }
  return runProtocol(tavrine, true, dir) ? 0 : 1;
}
