// Applying the plan of a new 2,000-step flow to the fake instance through a
// relay with a 50 ms round-trip time, with the program's concurrency (six
// writes at a time, the flow record first). The network limit is the rounds
// of writes times the round trip: one for the flow record, then one per six
// records. Reports each run, the median and its ratio to that limit (the goal
// is at most 1.3).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "apply/apply_plan.h"
#include "apply/encode_flow.h"
#include "apply/layout.h"
#include "sized_definition.h"
#include "delay_proxy.h"
#include "fake_instance.h"
#include "schema/flow_def.h"
#include "schema/flow_def_reader.h"

namespace {

constexpr auto kRtt = std::chrono::milliseconds(50);
constexpr int kRuns = 3;
constexpr int kSteps = 2000;

}  // namespace

int main() {
  auto def = schema::Parse(bench::DefinitionWithSteps(kSteps));
  if (!def) {
    std::fprintf(stderr, "definition: %s\n", def.error().message().c_str());
    return 1;
  }
  fake::Config cfg;
  cfg.dataDir = std::string(TAVRINE_SOURCE_DIR) + "/samples/instance";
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
  std::vector<double> times;
  size_t records = 0;
  for (int run = 1; run <= kRuns; ++run) {
    auto ids = apply::RandomIds();
    const apply::Layout layout = apply::LayOut(*def, *ids);
    auto plan = apply::EncodeFlow(*def, layout, bench::MadeUpNames(layout), *ids);
    if (!plan) {
      std::fprintf(stderr, "plan: %s\n", plan.error().message().c_str());
      return 1;
    }
    records = plan->calls.size();
    // A new client per run, as one command has: connections set up included.
    auto client = sn::NewClient("http://127.0.0.1:" + std::to_string(proxy.Port()), "admin", "admin");
    proxy.ResetCount();
    const auto start = std::chrono::steady_clock::now();
    const apply::ApplyOutcome outcome = apply::ApplyPlanCtx(util::Context::Background(), client, *plan);
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (!outcome.ok()) {
      std::fprintf(stderr, "apply: %s\n", outcome.error->message().c_str());
      return 1;
    }
    times.push_back(ms);
    std::printf("run %d: %d steps, %zu records in %.0f ms over %zu connections\n", run, schema::CountSteps(def->Steps),
                records, ms, proxy.ConnectionCount());
  }
  std::sort(times.begin(), times.end());
  const double median = times[times.size() / 2];
  const size_t rounds = 1 + (records - 1 + apply::kApplyConcurrency - 1) / apply::kApplyConcurrency;
  const double limit = static_cast<double>(rounds) * static_cast<double>(kRtt.count());
  std::printf(
      "apply: min %.0f ms, median %.0f ms, max %.0f ms; network limit %.0f ms (%zu rounds of %d ms); "
      "median/limit %.2f (goal <= 1.30)\n",
      times.front(), median, times.back(), limit, rounds, static_cast<int>(kRtt.count()), median / limit);
  proxy.Stop();
  inst.Stop();
  return 0;
}
