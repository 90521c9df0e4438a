// The team server under a team: 50 sessions, each signed in to the fake
// instance (50 ms added to every answer), open the same 100-step flow at
// once. Reports the time to the tree view for one session alone (median of
// a few fresh sessions) and for the 50 together (p50, p95, their ratio to the
// lone median), with the shipped bound of flows fetched at once per instance
// and without it, and the memory each session holds (the server's resident
// size before and after, the bench's own client included, divided by 50).
// Where the time goes: the CPU the server's threads, the stand-in instance's
// and the bench's clients used while the flows opened, so that a figure is
// known to be the server's and not its stand-in's. The stand-in answers gzip,
// as an instance does, since the server asks for nothing else.
#include <httplib.h>
#include <sys/resource.h>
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

// The CPU seconds each live thread of this process has used, by thread id.
std::map<int, double> threadCPU() {
  std::map<int, double> out;
  const double tick = static_cast<double>(sysconf(_SC_CLK_TCK));
  for (const auto& e : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream f(e.path() / "stat");
    std::string line;
    std::getline(f, line);
    const size_t close = line.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream in(line.substr(close + 2));
    std::vector<std::string> fields;  // from the third field, the state, on
    for (std::string field; in >> field;) fields.push_back(field);
    if (fields.size() < 13) continue;
    out[std::stoi(e.path().filename().string())] = (std::stod(fields[11]) + std::stod(fields[12])) / tick;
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
  if (!def) return "";
  auto ids = apply::RandomIds();
  const apply::Layout layout = apply::LayOut(*def, *ids);
  auto plan = apply::EncodeFlow(*def, layout, bench::MadeUpNames(layout), *ids);
  if (!plan) return "";
  auto client = sn::NewClient(inst.BaseURL(), "admin", "admin");
  if (!apply::ApplyPlanCtx(util::Context::Background(), client, *plan).ok()) return "";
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

Session signIn(int port, const std::string& instance) {
  httplib::Client c("127.0.0.1", port);
  const nlohmann::json form{{"instance", instance}, {"user", "admin"}, {"password", "admin"}};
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

int runTeam(fake::FakeInstance& inst, const std::string& flow, size_t perInstance, double alone) {
  serve::Settings settings;
  settings.address = *editor::ParseListenAddress(":0");
  settings.fetchesPerInstance = perInstance;
  settings.signInsPerMinute = 1000;  // every session of the bench comes from one address
  // The stand-in's threads (and this one) are those that live before the
  // server starts; the server's are those it starts.
  const std::set<int> standIn = threadIDs();
  serve::Server server(std::move(settings));
  if (!server.Start().ok()) return 1;
  std::set<int> serverThreads;
  for (int tid : threadIDs()) {
    if (!standIn.count(tid)) serverThreads.insert(tid);
  }
  const int port = server.Port();
  const long before = residentKiB();
  inst.ResetCounters();
  std::vector<Session> sessions(kSessions);
  {
    std::vector<std::thread> threads;
    for (int i = 0; i < kSessions; ++i) {
      threads.emplace_back([&, i] { sessions[static_cast<size_t>(i)] = signIn(port, inst.BaseURL()); });
    }
    for (auto& t : threads) t.join();
  }
  std::vector<double> times(kSessions, -1);
  const auto cpuBefore = threadCPU();
  const double processBefore = processCPU();
  const auto wallStart = std::chrono::steady_clock::now();
  std::atomic<int> ready{0};
  std::vector<std::thread> threads;
  for (int i = 0; i < kSessions; ++i) {
    threads.emplace_back([&, i] {
      ++ready;
      while (ready < kSessions) std::this_thread::yield();
      times[static_cast<size_t>(i)] = openFlow(port, sessions[static_cast<size_t>(i)], flow);
    });
  }
  for (auto& t : threads) t.join();
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();
  const auto cpuAfter = threadCPU();
  const double serverCPU = cpuOf(cpuAfter, serverThreads) - cpuOf(cpuBefore, serverThreads);
  const double standInCPU = cpuOf(cpuAfter, standIn) - cpuOf(cpuBefore, standIn);
  const double clientCPU = processCPU() - processBefore - serverCPU - standInCPU;
  const long after = residentKiB();
  const auto failed = std::count_if(times.begin(), times.end(), [](double t) { return t < 0; });
  std::erase_if(times, [](double t) { return t < 0; });
  if (times.empty()) return 1;
  const double p50 = percentile(times, 0.50), p95 = percentile(times, 0.95);
  std::printf(
      "%d sessions at once, %2zu fetches per instance: p50 %6.0f ms (%.1fx alone), p95 %6.0f ms (%.1fx alone); "
      "%.0f KiB per session; the instance saw %zu requests on %zu connections, %d at most at once; %ld failed\n",
      kSessions, perInstance, p50, p50 / alone, p95, p95 / alone, static_cast<double>(after - before) / kSessions,
      inst.RequestCount(), inst.ConnectionCount(), inst.PeakConcurrency(), static_cast<long>(failed));
  const double total = serverCPU + standInCPU + clientCPU;
  std::printf(
      "  where the time went, over %.1f s on %ld cores: CPU of the server %.2f s (%.0f%%, %.1f ms per flow opened), "
      "of the stand-in instance %.2f s (%.0f%%), of the bench's clients %.2f s (%.0f%%)\n",
      wall, sysconf(_SC_NPROCESSORS_ONLN), serverCPU, 100 * serverCPU / total, 1000 * serverCPU / kSessions, standInCPU,
      100 * standInCPU / total, clientCPU, 100 * clientCPU / total);
  server.Stop();
  return 0;
}

}  // namespace

int main() {
  fake::Config cfg;
  cfg.dataDir = std::string(TAVRINE_SOURCE_DIR) + "/samples/instance";
  // An instance answers many connections at once; the fake one holds a thread
  // for each, so it gets enough for every session's connections.
  cfg.workers = 512;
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
  if (runTeam(inst, flow, serve::kFetchesPerInstance, median) != 0) return 1;
  // Without the bound: what the bound protects the instance from.
  return runTeam(inst, flow, kSessions, median);
}
