// What a user waits for: the whole `tavrine --validate FILE` process on
// generated definitions of 1, 5 and 10 MiB in two shapes, its CPU time (user
// + system) and peak memory (the child's maxrss), beside the floor measured in
// the same rounds: the libyaml event loop alone over the same file
// (bench/yaml_events).
// Runs alternate between the two; medians of kRounds are printed.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "definition.h"

namespace {

constexpr int kRounds = 9;

struct Usage {
  double cpuMs = 0;
  double peakMB = 0;
  int status = -1;
};

// Runs a program with its output dropped and returns its resource usage. A
// child's maxrss starts from the memory of the process it was forked from
// (after vfork or posix_spawn, from that process's peak), so the runs are
// forked from a small launcher process made before anything is generated.
Usage runNow(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  Usage u;
  const pid_t pid = fork();
  if (pid < 0) return u;
  if (pid == 0) {
    const int devnull = open("/dev/null", O_WRONLY);
    dup2(devnull, 1);
    dup2(devnull, 2);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int status = 0;
  struct rusage ru {};
  if (wait4(pid, &status, 0, &ru) != pid) return u;
  u.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  auto ms = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3; };
  u.cpuMs = ms(ru.ru_utime) + ms(ru.ru_stime);
  u.peakMB = static_cast<double>(ru.ru_maxrss) / 1024.0;  // kilobytes on Linux
  return u;
}

// The launcher: reads requests (the arguments joined by NUL, after their
// length) from one pipe and writes each run's Usage to the other.
class Launcher {
 public:
  bool start() {
    int req[2], rep[2];
    if (pipe(req) != 0 || pipe(rep) != 0) return false;
    pid_ = fork();
    if (pid_ < 0) return false;
    if (pid_ == 0) {
      close(req[1]);
      close(rep[0]);
      uint32_t len = 0;
      while (readAll(req[0], &len, sizeof len)) {
        std::string joined(len, '\0');
        if (!readAll(req[0], joined.data(), len)) break;
        std::vector<std::string> args;
        for (size_t p = 0; p < joined.size();) {
          const size_t end = joined.find('\0', p);
          args.push_back(joined.substr(p, end - p));
          p = end + 1;
        }
        const Usage u = runNow(args);
        if (write(rep[1], &u, sizeof u) != static_cast<ssize_t>(sizeof u)) break;
      }
      _exit(0);
    }
    close(req[0]);
    close(rep[1]);
    to_ = req[1];
    from_ = rep[0];
    return true;
  }
  Usage run(const std::vector<std::string>& args) {
    std::string joined;
    for (const auto& a : args) joined += a + '\0';
    const auto len = static_cast<uint32_t>(joined.size());
    Usage u;
    if (write(to_, &len, sizeof len) != static_cast<ssize_t>(sizeof len) ||
        write(to_, joined.data(), len) != static_cast<ssize_t>(len) || !readAll(from_, &u, sizeof u)) {
      return Usage{};
    }
    return u;
  }
  ~Launcher() {
    if (pid_ > 0) {
      close(to_);
      close(from_);
      waitpid(pid_, nullptr, 0);
    }
  }

 private:
  static bool readAll(int fd, void* data, size_t n) {
    auto* p = static_cast<char*>(data);
    while (n > 0) {
      const ssize_t got = read(fd, p, n);
      if (got <= 0) return false;
      p += got;
      n -= static_cast<size_t>(got);
    }
    return true;
  }
  pid_t pid_ = -1;
  int to_ = -1, from_ = -1;
};

// This process's resident memory now, in MB.
double residentMB() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  statm >> pages >> resident;
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const double launcherMB = residentMB();
  Launcher launcher;
  if (!launcher.start()) {
    std::perror("launcher");
    return 1;
  }
  const std::string tavrine = argc > 1 ? argv[1] : TAVRINE_BINARY;
  const std::string floorTool = argc > 2 ? argv[2] : YAML_EVENTS_BINARY;
  const auto dir = std::filesystem::temp_directory_path() / ("tavrine-validate-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);

  // Two shapes: groups of steps in deeply nested blocks with identities, and
  // many small steps in flat groups, a third of them in if / else branches.
  struct Shape {
    const char* name;
    std::string (*generate)(size_t);
  };
  const Shape shapes[] = {{"grouped", datagen::GenerateDefinition}, {"nested", datagen::GenerateNestedDefinition}};
  const int sizes[] = {1, 5, 10};
  struct Input {
    std::string label, path;
    size_t steps = 0;
  };
  std::vector<Input> inputs;
  for (const Shape& shape : shapes) {
    for (const int mib : sizes) {
      const std::string text = shape.generate(static_cast<size_t>(mib) << 20);
      Input in;
      in.label = std::to_string(mib) + " MiB " + shape.name;
      in.path = (dir / ("def-" + std::to_string(mib) + "mib-" + shape.name + ".yaml")).string();
      std::ofstream(in.path, std::ios::binary) << text;
      for (size_t p = text.find("- id: "); p != std::string::npos; p = text.find("- id: ", p + 1)) ++in.steps;
      inputs.push_back(std::move(in));
    }
  }

  std::printf("--validate, whole process, median of %d runs; floor: libyaml events alone over the same file\n",
              kRounds);
  std::printf("(runs are forked from a launcher of %.1f MB resident, the least a run can show)\n", launcherMB);
  std::printf("%-15s %9s %8s %10s %9s %10s %9s %10s\n", "input", "steps", "cpu ms", "peak MB", "floor ms", "floor MB",
              "cpu x", "peak x");
  for (const Input& in : inputs) {
    std::vector<double> cpu, peak, floorCpu, floorPeak;
    for (int r = 0; r < kRounds; ++r) {
      const Usage t = launcher.run({tavrine, "--validate", in.path});
      const Usage f = launcher.run({floorTool, in.path});
      if (t.status != 0 || f.status != 0) {
        std::fprintf(stderr, "%s: tavrine exited %d, yaml_events exited %d\n", in.label.c_str(), t.status, f.status);
        return 1;
      }
      cpu.push_back(t.cpuMs);
      peak.push_back(t.peakMB);
      floorCpu.push_back(f.cpuMs);
      floorPeak.push_back(f.peakMB);
    }
    const double c = median(cpu), m = median(peak), fc = median(floorCpu), fm = median(floorPeak);
    std::printf("%-15s %9zu %8.0f %10.1f %9.0f %10.1f %9.2f %10.2f\n", in.label.c_str(), in.steps, c, m, fc, fm,
                fc > 0 ? c / fc : 0, fm > 0 ? m / fm : 0);
  }
  std::filesystem::remove_all(dir);
  return 0;
}
