// The team server under a team: 50 sessions, each signed in to the fake
// instance (50 ms added to every answer), open the same 100-step flow at
// once. Reports the time to the tree view for one session alone (median of
// a few fresh sessions) and for the 50 together (p50, p95, their ratio to the
// lone median and to the goal of a p95 within twice it): all signed in as
// one user (who share a fetch under way), each as a user of their own with
// the shipped bound of flows fetched at once per instance, and without it;
// and the memory each session holds (the server's resident size before and
// after, the bench's own client included, divided by 50).
// Where the time goes: the CPU the server, the stand-in instance and the
// bench's clients used while the flows opened, so that a figure is known to
// be the server's and not its stand-in's. The stand-in's threads are those
// that live before the server starts, each client thread counts its own, and
// the rest of the process's is the server's (its fetches' short-lived threads
// included). The stand-in answers gzip, as an instance does, since the server
// asks for nothing else.
#include <httplib.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "apply/apply_plan.h"
#include "apply/encode_flow.h"
#include "apply/layout.h"
#include "apply/minted_ids.h"
#include "fake_instance.h"
#include "schema/flow_def.h"
#include "schema/flow_def_reader.h"
#include "serve/server.h"
#include "sized_definition.h"

namespace {

constexpr auto kLatency = std::chrono::milliseconds(50);
constexpr int kSessions = 50;
constexpr int kSteps = 100;
constexpr int kAloneRuns = 5;

long residentKiB() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6));
  }
  return 0;
}

// The CPU seconds each live thread of this process has used, by thread id
// (the kernel's run time in nanoseconds: clock ticks would round away the
// little each of hundreds of threads uses).
std::map<int, double> threadCPU() {
  std::map<int, double> out;
  for (const auto& e : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream f(e.path() / "schedstat");
    double ns = 0;
    if (f >> ns) out[std::stoi(e.path().filename().string())] = ns / 1e9;
  }
  return out;
}

double cpuOf(const std::map<int, double>& now, const std::set<int>& threads) {
  double sum = 0;
  for (const auto& [tid, seconds] : now) {
    if (threads.count(tid)) sum += seconds;
  }
  return sum;
}

// The CPU seconds the whole process has used, threads that ended included.
double processCPU() {
  rusage r{};
  getrusage(RUSAGE_SELF, &r);
  const auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + t.tv_usec / 1e6; };
  return seconds(r.ru_utime) + seconds(r.ru_stime);
}

std::set<int> threadIDs() {
  std::set<int> out;
  for (const auto& [tid, seconds] : threadCPU()) out.insert(tid);
  return out;
}

double percentile(std::vector<double> v, double p) {
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, static_cast<size_t>(p * static_cast<double>(v.size())))];
}

// Writes a new flow of about kSteps steps to the instance; its sys_id.
std::string createFlow(fake::FakeInstance& inst) {
  auto def = schema::Parse(bench::DefinitionWithSteps(kSteps));
  if (!def) {
    std::fprintf(stderr, "definition: %s\n", def.error().message().c_str());
    return "";
  }
  auto ids = apply::RandomIds();
  const apply::Layout layout = apply::LayOut(*def, *ids);
  auto plan = apply::EncodeFlow(*def, layout, bench::MadeUpNames(layout), *ids);
  if (!plan) {
    std::fprintf(stderr, "plan: %s\n", plan.error().message().c_str());
    return "";
  }
  auto client = sn::NewClient(inst.BaseURL(), "admin", "admin");
  if (auto applied = apply::ApplyPlanCtx(util::Context::Background(), client, *plan); !applied.ok()) {
    std::fprintf(stderr, "apply: %s\n", applied.error->message().c_str());
    return "";
  }
  const auto tables = inst.Tables();
  for (const auto& row : tables.at("sys_hub_flow")) {
    const std::string id = row["sys_id"].is_string() ? row["sys_id"].get<std::string>() : "";
    if (id != "5f2e8c1a9b3d4e7f8a6b1c2d3e4f5a60" && id != "3e4f5a6b7c8d9e0f1a2b3c4d5e6f7a8b") return id;
  }
  return "";
}

struct Session {
  std::string cookie;
};

Session signIn(int port, const std::string& instance, const std::string& user = "admin",
               const std::string& password = "admin") {
  httplib::Client c("127.0.0.1", port);
  const nlohmann::json form{{"instance", instance}, {"user", user}, {"password", password}};
  auto res = c.Post("/api/v1/session", {{"Origin", "http://127.0.0.1:" + std::to_string(port)}}, form.dump(),
                    "application/json");
  if (!res || res->status != 201) {
    std::fprintf(
        stderr, "sign-in: %s\n",
        res ? (std::to_string(res->status) + " " + res->body).c_str() : httplib::to_string(res.error()).c_str());
    return {};
  }
  const std::string set = res->get_header_value("Set-Cookie");
  return {set.substr(0, set.find(';'))};
}

// Milliseconds to the tree view of the flow, or a negative number on failure.
double openFlow(int port, const Session& s, const std::string& flow) {
  httplib::Client c("127.0.0.1", port);
  c.set_read_timeout(120, 0);
  const auto start = std::chrono::steady_clock::now();
  auto res = c.Get("/api/v1/flows/" + flow + "/tree", {{"Cookie", s.cookie}});
  const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  if (!res || res->status != 200) {
    std::fprintf(
        stderr, "open: %s\n",
        res ? (std::to_string(res->status) + " " + res->body).c_str() : httplib::to_string(res.error()).c_str());
    return -1;
  }
  return ms;
}

double threadCPUSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// Who the sessions sign in as: all as one user (a fetch of the flow under way
// is shared among them), or each as a user of their own (each fetches).
enum class Users { One, EachTheirOwn };

std::string userOf(Users users, int i) { return users == Users::One ? "admin" : "user" + std::to_string(i); }

int runTeam(fake::FakeInstance& inst, const std::string& flow, Users users, size_t perInstance, double alone) {
  serve::Settings settings;
  settings.address = *editor::ParseListenAddress(":0");
  settings.fetchesPerInstance = perInstance;
  // Every session of the bench comes from one address, which the server
  // would hold to 10 sign-ins a minute and 32 connections.
  settings.signInsPerMinute = 1000;
  settings.limits.perAddress = 0;
  // The stand-in's threads (and this one) are those that live before the
  // server starts; the server's CPU is what is left of the process's after
  // theirs and the clients'.
  const std::set<int> standIn = threadIDs();
  serve::Server server(std::move(settings));
  if (!server.Start().ok()) return 1;
  const int port = server.Port();
  const long before = residentKiB();
  inst.ResetCounters();
  std::vector<Session> sessions(kSessions);
  {
    std::vector<std::thread> threads;
    for (int i = 0; i < kSessions; ++i) {
      threads.emplace_back([&, i] {
        const std::string user = userOf(users, i);
        sessions[static_cast<size_t>(i)] = signIn(port, inst.BaseURL(), user, user == "admin" ? "admin" : user + "-pw");
      });
    }
    for (auto& t : threads) t.join();
  }
  inst.ResetCounters();
  std::vector<double> times(kSessions, -1), clientCPU(kSessions, 0);
  const auto cpuBefore = threadCPU();
  const double processBefore = processCPU();
  const auto wallStart = std::chrono::steady_clock::now();
  std::atomic<int> ready{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < kSessions; ++i) {
    threads.emplace_back([&, i] {
      ++ready;
      while (ready < kSessions) std::this_thread::yield();
      const double cpu = threadCPUSeconds();
      times[static_cast<size_t>(i)] = openFlow(port, sessions[static_cast<size_t>(i)], flow);
      clientCPU[static_cast<size_t>(i)] = threadCPUSeconds() - cpu;
    });
  }
  for (auto& t : threads) t.join();
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
  const auto cpuAfter = threadCPU();
  const double standInCPU = cpuOf(cpuAfter, standIn) - cpuOf(cpuBefore, standIn);
  double clientsCPU = 0;
  for (double c : clientCPU) clientsCPU += c;
  const double serverCPU = std::max(0.0, processCPU() - processBefore - standInCPU - clientsCPU);
  const long after = residentKiB();
  const auto failed = std::count_if(times.begin(), times.end(), [](double t) { return t < 0; });
  std::erase_if(times, [](double t) { return t < 0; });
  if (times.empty()) return 1;
  const double p50 = percentile(times, 0.50), p95 = percentile(times, 0.95);
  std::printf(
      "%d sessions at once, %s, %2zu fetches per instance: p50 %5.0f ms (%.1fx alone), p95 %5.0f ms (%.2fx alone = "
      "%.2fx the goal of 2x); %.0f KiB per session; the instance saw %zu requests on %zu connections, %d at most at "
      "once; %ld failed\n",
      kSessions, users == Users::One ? "one user " : "50 users ", perInstance, p50, p50 / alone, p95, p95 / alone,
      p95 / alone / 2, static_cast<double>(after - before) / kSessions, inst.RequestCount(), inst.ConnectionCount(),
      inst.PeakConcurrency(), static_cast<long>(failed));
  const double total = serverCPU + standInCPU + clientsCPU;
  std::printf(
      "  where the time went, over %.2f s on %ld cores: CPU of the server %.2f s (%.0f%%, %.1f ms per flow opened), "
      "of the stand-in instance %.2f s (%.0f%%), of the bench's clients %.2f s (%.0f%%); the rest of the wait is the "
      "instance's %d ms per answer\n",
      wall, sysconf(_SC_NPROCESSORS_ONLN), serverCPU, 100 * serverCPU / total, 1000 * serverCPU / kSessions, standInCPU,
      100 * standInCPU / total, clientsCPU, 100 * clientsCPU / total, static_cast<int>(kLatency.count()));
  server.Stop();
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  fake::Config cfg;
  cfg.dataDir = std::string(TAVRINE_SOURCE_DIR) + "/samples/instance";
  // An instance answers many connections at once; the fake one holds a thread
  // for each, so it gets enough for every session's connections.
  cfg.workers = 512;
  for (int i = 0; i < kSessions; ++i) cfg.moreUsers["user" + std::to_string(i)] = "user" + std::to_string(i) + "-pw";
  fake::FakeInstance inst(cfg);
  std::string error;
  if (!inst.Start(&error)) {
    std::fprintf(stderr, "fake instance: %s\n", error.c_str());
    return 1;
  }
  const std::string flow = createFlow(inst);
  if (flow.empty()) {
    std::fprintf(stderr, "could not write the %d-step flow\n", kSteps);
    return 1;
  }
  inst.MutableConfig().latency = kLatency;

  std::vector<double> alone;
  {
    serve::Settings settings;
    settings.address = *editor::ParseListenAddress(":0");
    settings.signInsPerMinute = 1000;
    settings.limits.perAddress = 0;
    serve::Server server(std::move(settings));
    if (!server.Start().ok()) return 1;
    for (int i = 0; i < kAloneRuns; ++i) {
      const double ms = openFlow(server.Port(), signIn(server.Port(), inst.BaseURL()), flow);
      if (ms < 0) {
        std::fprintf(stderr, "the flow did not open\n");
        return 1;
      }
      alone.push_back(ms);
    }
  }
  const double median = percentile(alone, 0.5);
  std::printf("1 session alone (%d-step flow, %d ms per answer): median %.0f ms over %d fresh sessions\n", kSteps,
              static_cast<int>(kLatency.count()), median, kAloneRuns);
  // A word on the command line runs only that case: one, each or unbound.
  const std::string only = argc > 1 ? argv[1] : "";
  auto wanted = [&only](const char* name) { return only.empty() || only == name; };
  if (wanted("one") && runTeam(inst, flow, Users::One, serve::kFetchesPerInstance, median) != 0) return 1;
  if (wanted("each") && runTeam(inst, flow, Users::EachTheirOwn, serve::kFetchesPerInstance, median) != 0) return 1;
  // Without the bound: what the bound protects the instance from.
  if (wanted("unbound") && runTeam(inst, flow, Users::EachTheirOwn, kSessions, median) != 0) return 1;
  return 0;
}
