// Building the plan of a new flow from a definition of about 2,000 steps:
// reading, validating, placing every step and encoding its records, in
// process. The goal is under 100 ms of CPU; the counter "limit_ratio" is the
// time over that limit (below 1 meets it).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>

#include "apply/encode_flow.h"
#include "apply/layout.h"
#include "apply/resolve_names.h"
#include "sized_definition.h"
#include "schema/flow_def.h"
#include "schema/flow_def_reader.h"
#include "schema/validate.h"

namespace {

constexpr double kLimitMs = 100;

// Every name the document uses, resolved to a made-up record.
apply::ResolvedNames allNames(const apply::Layout& layout) {
  apply::ResolvedNames names;
  int n = 0;
  auto id = [&n] {
    std::string s = std::to_string(++n);
    return std::string(32 - s.size(), 'a') + s;
  };
  for (const auto& p : layout.steps) {
    if (p.table == apply::StepTable::Action)
      names.actions.try_emplace(apply::TypeValue(*p.step), apply::NamedRecord{id(), "Action"});
    if (p.table == apply::StepTable::Subflow)
      names.subflows.try_emplace(apply::TypeValue(*p.step), apply::NamedRecord{id(), "Subflow"});
    if (p.table == apply::StepTable::FlowLogic)
      names.logic.try_emplace(p.definition, apply::NamedRecord{id(), p.definition});
  }
  return names;
}

void BM_PlanNewFlow(benchmark::State& state) {
  const std::string text = bench::DefinitionWithSteps(static_cast<int>(state.range(0)));
  size_t records = 0;
  int steps = 0;
  for (auto _ : state) {
    auto def = schema::Parse(text);
    if (!def) {
      state.SkipWithError(def.error().message().c_str());
      return;
    }
    auto errors = schema::Validate(*def);
    benchmark::DoNotOptimize(errors);
    auto ids = apply::CountingIds();
    const apply::Layout layout = apply::LayOut(*def, *ids);
    auto plan = apply::EncodeFlow(*def, layout, allNames(layout), *ids);
    if (!plan) {
      state.SkipWithError(plan.error().message().c_str());
      return;
    }
    records = plan->calls.size();
    steps = schema::CountSteps(def->Steps);
  }
  state.counters["steps"] = steps;
  state.counters["records"] = static_cast<double>(records);
}
BENCHMARK(BM_PlanNewFlow)
    ->Arg(2000)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->Repetitions(5)
    ->ComputeStatistics("limit_ratio", [](const std::vector<double>& v) {
      std::vector<double> s = v;
      std::sort(s.begin(), s.end());
      return s[s.size() / 2] / kLimitMs;
    });

}  // namespace

BENCHMARK_MAIN();
