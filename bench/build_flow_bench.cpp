// Flow assembly and JSON output on generated flows of growing size: doubling
// the flow should roughly double the time.
#include <benchmark/benchmark.h>

#include <ostream>
#include <streambuf>

#include "datagen.h"
#include "model/assembly.h"
#include "model/flow_json.h"

namespace {

void BM_BuildFlow(benchmark::State& state) {
  // Generated once, outside the timed loop, so the figures cover only BuildFlow.
  const auto data = datagen::GenerateLargeFlow(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto flow = model::BuildFlow(data);
    benchmark::DoNotOptimize(flow);
  }
  // The range argument serves as N, so the fit compares times at 1, 2 and 4 rather than counting
  // steps or bytes.
  state.SetComplexityN(state.range(0));
}
// Naming oN fixes the fitted curve to a straight line; the reported RMS then shows how far the
// times stray from linear growth.
BENCHMARK(BM_BuildFlow)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

void BM_FlowToJSON(benchmark::State& state) {
  const auto data = datagen::GenerateLargeFlow(static_cast<int>(state.range(0)));
  const auto flow = model::BuildFlow(data);
  size_t bytes = 0;
  for (auto _ : state) {
    const std::string json = model::FlowToJSON(**flow);
    // Overwritten on each pass, so the counter gives the size of one document, not a sum over
    // iterations.
    bytes = json.size();
    benchmark::DoNotOptimize(json);
  }
  state.counters["json_bytes"] = static_cast<double>(bytes);
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_FlowToJSON)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

// What the show command does: the JSON streamed to an output stream.
class NullBuffer : public std::streambuf {
 protected:
  // Claiming all n bytes keeps the stream good; a smaller count would set badbit and later writes
  // would be skipped.
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
  int overflow(int c) override { return c; }
};

void BM_WriteFlowJSON(benchmark::State& state) {
  const auto data = datagen::GenerateLargeFlow(static_cast<int>(state.range(0)));
  const auto flow = model::BuildFlow(data);
  NullBuffer buf;
  std::ostream out(&buf);
  for (auto _ : state) model::WriteFlowJSON(**flow, out);
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_WriteFlowJSON)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

}  // namespace

BENCHMARK_MAIN();
