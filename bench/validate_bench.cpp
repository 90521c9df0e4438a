// Reading and validating a generated flow definition of about 10 MiB (tens of
// thousands of steps in nested blocks, with pill references), in process.
#include <benchmark/benchmark.h>

#include <string>

#include "definition.h"
#include "schema/flow_def.h"
#include "schema/flow_def_reader.h"
#include "schema/validate.h"

namespace {

void BM_ValidateTenMiB(benchmark::State& state) {
  const std::string text = datagen::GenerateDefinition(static_cast<size_t>(state.range(0)) << 20);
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
  const auto def = schema::Parse(datagen::GenerateDefinition(10u << 20));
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
