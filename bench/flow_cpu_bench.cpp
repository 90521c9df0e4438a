// What a show costs on the CPU once the answers are in: the Table API bodies
// of a generated flow decoded into records, the model built, and the text
// report and the JSON written, at three sizes. Prints the median times, how
// the time grows from x1 to x4 (linear work gives 4), and the heap high-water
// mark counted by the allocator below. Beside each time stands a peer measured
// in the same run: nlohmann-json parsing the same bodies into documents, whose
// work is linear in the bytes, so machine noise shows in both.
#include <malloc.h>
#include <sys/wait.h>
#include <unistd.h>

// The replacement operator new and delete below are malloc and free; GCC
// takes the inlined pair for a mismatch.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <nlohmann/json.hpp>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

#include "datagen.h"
#include "model/assembly.h"
#include "model/flow_json.h"
#include "render/text.h"
#include "sn/table_query.h"

namespace {

std::atomic<size_t> liveBytes{0};
std::atomic<size_t> peakBytes{0};

void counted(void* p) {
  if (p == nullptr) return;
  const size_t now = liveBytes.fetch_add(malloc_usable_size(p)) + malloc_usable_size(p);
  size_t peak = peakBytes.load();
  while (now > peak && !peakBytes.compare_exchange_weak(peak, now)) {
  }
}

void uncounted(void* p) {
  if (p != nullptr) liveBytes.fetch_sub(malloc_usable_size(p));
}

}  // namespace

void* operator new(size_t n) {
  void* p = std::malloc(n == 0 ? 1 : n);
  if (p == nullptr) throw std::bad_alloc();
  counted(p);
  return p;
}
void* operator new[](size_t n) { return operator new(n); }
void operator delete(void* p) noexcept {
  uncounted(p);
  std::free(p);
}
void operator delete[](void* p) noexcept { operator delete(p); }
void operator delete(void* p, size_t) noexcept { operator delete(p); }
void operator delete[](void* p, size_t) noexcept { operator delete(p); }

namespace {

using Clock = std::chrono::steady_clock;

class NullBuffer : public std::streambuf {
 public:
  size_t bytes = 0;

 protected:
  std::streamsize xsputn(const char*, std::streamsize n) override {
    bytes += static_cast<size_t>(n);
    return n;
  }
  int overflow(int c) override {
    ++bytes;
    return c;
  }
};

// A field of /proc/self/status in bytes ("VmRSS", "VmHWM"), or 0.
size_t statusBytes(const char* field) {
  std::FILE* f = std::fopen("/proc/self/status", "r");
  if (f == nullptr) return 0;
  char line[256];
  size_t kb = 0;
  const size_t n = std::strlen(field);
  while (std::fgets(line, sizeof line, f) != nullptr) {
    if (std::strncmp(line, field, n) == 0 && line[n] == ':') kb = std::strtoull(line + n + 1, nullptr, 10);
  }
  std::fclose(f);
  return kb * 1024;
}

// Starts the resident-set high-water mark afresh at the current size.
void resetPeakRSS() {
  if (std::FILE* f = std::fopen("/proc/self/clear_refs", "w")) {
    std::fputs("5", f);
    std::fclose(f);
  }
}

double msSince(Clock::time_point t) { return std::chrono::duration<double, std::milli>(Clock::now() - t).count(); }

template <class T>
void decodePages(const std::vector<std::string>& pages, std::vector<T>& out) {
  for (const auto& body : pages) {
    auto rows = sn::DecodeTableResponse<T>(body);
    if (!rows) {
      std::fprintf(stderr, "decode: %s\n", rows.error().message().c_str());
      std::exit(1);
    }
    for (auto& r : *rows) out.push_back(std::move(r));
  }
}

struct Run {
  double decode = 0, build = 0, render = 0, peer = 0;
  size_t peakHeap = 0, peakRSS = 0, outBytes = 0, modelHeap = 0;
  double total() const { return decode + build + render; }
};

Run runOnce(const datagen::LargeFlowBodies& bodies) {
  Run r;
  const size_t base = liveBytes.load();
  peakBytes.store(base);
  resetPeakRSS();
  const size_t rssBase = statusBytes("VmRSS");
  {
    auto t = Clock::now();
    sn::FlowData data;
    auto flowRows = sn::DecodeTableResponse<sn::SNFlow>(bodies.Flow);
    if (!flowRows || flowRows->empty()) std::exit(1);
    data.Flow = std::make_shared<sn::SNFlow>(std::move(flowRows->front()));
    decodePages(bodies.ActionPages, data.ActionInstances);
    decodePages(bodies.LogicPages, data.FlowLogic);
    r.decode = msSince(t);

    t = Clock::now();
    const size_t beforeBuild = liveBytes.load();
    auto flow = model::BuildFlow(data);
    if (!flow) std::exit(1);
    r.build = msSince(t);
    const size_t afterBuild = liveBytes.load();
    r.modelHeap = afterBuild > beforeBuild ? afterBuild - beforeBuild : 0;

    t = Clock::now();
    NullBuffer sink;
    std::ostream out(&sink);
    render::Text(out, **flow, render::Options{});
    model::WriteFlowJSON(**flow, out);
    r.render = msSince(t);
    r.outBytes = sink.bytes;
  }
  r.peakHeap = peakBytes.load() - base;
  const size_t hwm = statusBytes("VmHWM");
  r.peakRSS = hwm > rssBase ? hwm - rssBase : 0;

  const auto t = Clock::now();
  size_t members = 0;
  for (const std::string* body : {&bodies.Flow}) members += nlohmann::json::parse(*body).size();
  for (const auto* pages : {&bodies.ActionPages, &bodies.LogicPages}) {
    for (const auto& body : *pages) members += nlohmann::json::parse(body).size();
  }
  r.peer = msSince(t);
  if (members == 0) std::exit(1);
  return r;
}

// The resident-set growth of one run in a child process, so that memory this
// process freed before and still holds does not hide it. The child starts
// with free memory given back to the system.
size_t peakRSSInChild(const datagen::LargeFlowBodies& bodies) {
  int fds[2];
  if (pipe(fds) != 0) return 0;
  malloc_trim(0);
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    const size_t peak = runOnce(bodies).peakRSS;
    if (write(fds[1], &peak, sizeof peak) != sizeof peak) _exit(1);
    _exit(0);
  }
  close(fds[1]);
  size_t peak = 0;
  if (pid < 0 || read(fds[0], &peak, sizeof peak) != sizeof peak) peak = 0;
  close(fds[0]);
  if (pid > 0) waitpid(pid, nullptr, 0);
  return peak;
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

// Usage: flow_cpu_bench [runs [scale...]]
int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
  std::vector<int> scales;
  for (int i = 2; i < argc; ++i) scales.push_back(std::max(1, std::atoi(argv[i])));
  if (scales.empty()) scales = {1, 2, 4};

  std::printf(
      "decode + build + render of a generated flow (2,000 steps and 20,000 pills per x), "
      "median of %d runs\n",
      runs);
  std::printf("peer: nlohmann-json documents of the same bodies\n");
  std::printf(
      "heap: bytes allocated at most at once (simdjson reserves more than it touches); model: what the built flow "
      "holds; RSS: growth of the resident set in a fresh child\n");
  std::printf("%-5s %9s %9s %9s %9s %9s %9s %10s %9s %9s %9s %9s\n", "size", "body MiB", "decode", "build", "render",
              "total ms", "peer ms", "total/peer", "heap MiB", "model MiB", "RSS MiB", "RSS/body");
  double firstTotal = 0, firstPeer = 0, lastTotal = 0, lastPeer = 0;
  for (const int scale : scales) {
    const auto bodies = datagen::GenerateLargeFlowBodies(scale);
    std::vector<double> decode, build, render, total, peer;
    size_t peak = 0, rss = 0, modelHeap = 0;
    for (int i = 0; i < runs; ++i) {
      const Run r = runOnce(bodies);
      decode.push_back(r.decode);
      build.push_back(r.build);
      render.push_back(r.render);
      total.push_back(r.total());
      peer.push_back(r.peer);
      peak = std::max(peak, r.peakHeap);
      modelHeap = std::max(modelHeap, r.modelHeap);
    }
    rss = peakRSSInChild(bodies);
    const double mib = 1024.0 * 1024.0;
    const double bodyMiB = static_cast<double>(bodies.Bytes()) / mib;
    std::printf("x%-4d %9.1f %9.1f %9.1f %9.1f %9.1f %9.1f %10.2f %9.1f %9.1f %9.1f %9.2f\n", scale, bodyMiB,
                median(decode), median(build), median(render), median(total), median(peer),
                median(total) / median(peer), static_cast<double>(peak) / mib, static_cast<double>(modelHeap) / mib,
                static_cast<double>(rss) / mib, static_cast<double>(rss) / mib / bodyMiB);
    if (firstTotal == 0) {
      firstTotal = median(total);
      firstPeer = median(peer);
    }
    lastTotal = median(total);
    lastPeer = median(peer);
  }
  if (scales.size() > 1) {
    std::printf("growth x%d/x%d: total %.2f, peer %.2f\n", scales.back(), scales.front(), lastTotal / firstTotal,
                lastPeer / firstPeer);
  }
  return 0;
}
