// Start-up of the offline commands (--version, --init, a small --validate):
// the tavrine program run many times, interleaved with a trivial C++ program
// measured in the same rounds, so that the figures are read as a difference
// and a ratio to that peer on whatever machine runs them.
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "process_run.h"

namespace {

constexpr int kRounds = 40;

struct Case {
  const char* name;
  std::vector<std::string> argv;
  std::vector<double> wall, cpu;
};

}  // namespace

// An argument names another tavrine program to measure (an older build, say).
int main(int argc, char** argv) {
  const std::string tavrine = argc > 1 ? argv[1] : TAVRINE_BINARY;
  const std::string dir = std::filesystem::temp_directory_path() / "tavrine-startup-bench";
  std::filesystem::create_directories(dir);
  std::vector<std::string> env = bench::EnvironmentWithoutProxies();
  bench::SetVariable(env, "HOME", dir);  // no update-check cache of the user's
  const std::string flowFile = dir + "/flow.yaml";
  if (bench::RunProcess({tavrine, "--init"}, env, flowFile).exitCode != 0) {
    std::fprintf(stderr, "tavrine --init failed\n");
    return 1;
  }
  std::vector<Case> cases{
      {"peer (trivial C++ program)", {STARTUP_PEER_BINARY}, {}, {}},
      {"tavrine --version", {tavrine, "--version"}, {}, {}},
      {"tavrine --init", {tavrine, "--init"}, {}, {}},
      {"tavrine --validate (starter)", {tavrine, "--validate", flowFile}, {}, {}},
  };
  for (int round = 0; round < kRounds; ++round) {
    for (Case& c : cases) {
      const bench::ProcessRun run = bench::RunProcess(c.argv, env);
      if (run.exitCode != 0) {
        std::fprintf(stderr, "%s failed (exit %d)\n", c.name, run.exitCode);
        return 1;
      }
      c.wall.push_back(run.wallMs);
      c.cpu.push_back(run.cpuMs);
    }
  }
  const double peerWall = bench::Median(cases[0].wall);
  const double peerCpu = bench::Median(cases[0].cpu);
  std::printf("start-up of the offline commands, median of %d interleaved rounds\n", kRounds);
  std::printf("%-30s %9s %9s %9s %9s %9s\n", "command", "wall ms", "-peer", "xpeer", "cpu ms", "-peer");
  for (const Case& c : cases) {
    const double wall = bench::Median(c.wall);
    const double cpu = bench::Median(c.cpu);
    std::printf("%-30s %9.2f %9.2f %9.2f %9.2f %9.2f\n", c.name, wall, wall - peerWall, wall / peerWall, cpu,
                cpu - peerCpu);
  }
  return 0;
}
