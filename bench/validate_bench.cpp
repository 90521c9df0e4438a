// Reading and validating a generated flow definition of about 10 MiB (tens of
// thousands of steps in nested blocks, with pill references).
#include <benchmark/benchmark.h>

#include <string>

#include "schema/flow_def.h"
#include "schema/validate.h"

namespace {

std::string generateDefinition(size_t targetBytes) {
  std::string y = "schema: nebula\nname: Generated\ntrigger:\n    type: record_created\n    table: incident\nsteps:\n";
  int i = 0;
  while (y.size() < targetBytes) {
    const std::string id = "s" + std::to_string(i);
    y += "    - if: check " + id + "\n      id: " + id + "\n      inputs:\n          operator: '='\n";
    y += "      then:\n";
    for (int k = 0; k < 4; ++k) {
      y += "        - action: update_record\n          id: " + id + "_" + std::to_string(k) +
           "\n          inputs:\n              record: $" + id + ".record\n              table: incident\n"
           "              values: state=2^work_notes=$trigger.current.number\n";
    }
    y += "      else:\n        - for_each: items\n          do:\n            - action: log\n"
         "              inputs:\n                  message: \"$" + id + "_0.record updated\"\n";
    ++i;
  }
  return y;
}

void BM_ValidateTenMiB(benchmark::State& state) {
  const std::string text = generateDefinition(static_cast<size_t>(state.range(0)) << 20);
  size_t steps = 0, errors = 0;
  for (auto _ : state) {
    auto def = schema::Parse(text);
    if (!def.ok()) {
      state.SkipWithError(def.error().message().c_str());
      return;
    }
    auto errs = schema::Validate(*def);
    auto pills = schema::ValidatePillRefs(*def);
    steps = static_cast<size_t>(schema::CountSteps(def->Steps));
    errors = errs.size() + pills.size();
  }
  state.counters["bytes"] = static_cast<double>(text.size());
  state.counters["steps"] = static_cast<double>(steps);
  state.counters["errors"] = static_cast<double>(errors);
}
BENCHMARK(BM_ValidateTenMiB)->Arg(10)->Unit(benchmark::kMillisecond);

// Validation alone, without reading the YAML.
void BM_ValidateOnly(benchmark::State& state) {
  const auto def = schema::Parse(generateDefinition(10u << 20));
  for (auto _ : state) {
    auto errs = schema::Validate(*def);
    auto pills = schema::ValidatePillRefs(*def);
    benchmark::DoNotOptimize(errs);
    benchmark::DoNotOptimize(pills);
  }
}
BENCHMARK(BM_ValidateOnly)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
