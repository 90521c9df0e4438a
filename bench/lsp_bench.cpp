// The language server's answer to typing: the time from a one-character
// change of a 2,000-step definition to its diagnostics written out, and the
// same for opening a 10 MiB definition, in process (the session as the
// server runs it, without the pause it leaves after typing).
#include <benchmark/benchmark.h>

#include <nlohmann/json.hpp>
#include <ostream>
#include <streambuf>

#include "definition.h"
#include "lsp/json_rpc.h"
#include "lsp/outbox.h"
#include "lsp/session.h"
#include "sized_definition.h"

namespace {

using nlohmann::json;

// Counts what the session writes and keeps none of it.
class CountingBuffer : public std::streambuf {
 public:
  size_t bytes = 0;

 protected:
  std::streamsize xsputn(const char*, std::streamsize n) override {
    bytes += static_cast<size_t>(n);
    return n;
  }
  int_type overflow(int_type c) override {
    ++bytes;
    return c;
  }
};

struct Server {
  CountingBuffer buffer;
  std::ostream out{&buffer};
  lsp::Outbox outbox{out};
  lsp::Session session{outbox, lsp::SessionOptions{false, std::chrono::milliseconds(0), "bench", {}}, nullptr};

  void send(const json& message) { session.Handle(lsp::MessageText(message)); }
  void publish() { (void)session.PublishDue(lsp::Clock::time_point::max()); }

  Server() {
    send({{"jsonrpc", "2.0"}, {"id", 1}, {"method", "initialize"}, {"params", {{"capabilities", json::object()}}}});
    send({{"jsonrpc", "2.0"}, {"method", "initialized"}, {"params", json::object()}});
  }
  void open(const std::string& text) {
    send({{"jsonrpc", "2.0"},
          {"method", "textDocument/didOpen"},
          {"params",
           {{"textDocument", {{"uri", "file:///f.yaml"}, {"languageId", "yaml"}, {"version", 1}, {"text", text}}}}}});
  }
};

void BM_ChangeOf2000Steps(benchmark::State& state) {
  const std::string text = bench::DefinitionWithSteps(2000);
  Server server;
  server.open(text);
  server.publish();
  int version = 1;
  // Type a character into the flow's name and take it back, in turn.
  for (auto _ : state) {
    ++version;
    const bool add = version % 2 == 0;
    server.send({{"jsonrpc", "2.0"},
                 {"method", "textDocument/didChange"},
                 {"params",
                  {{"textDocument", {{"uri", "file:///f.yaml"}, {"version", version}}},
                   {"contentChanges", json::array({{{"range",
                                                     {{"start", {{"line", 0}, {"character", 6}}},
                                                      {"end", {{"line", 0}, {"character", add ? 6 : 7}}}}},
                                                    {"text", add ? "x" : ""}}})}}}});
    server.publish();
  }
  state.counters["bytes"] = static_cast<double>(text.size());
  state.counters["written"] = static_cast<double>(server.buffer.bytes);
}
BENCHMARK(BM_ChangeOf2000Steps)->Unit(benchmark::kMillisecond);

void BM_OpenTenMiB(benchmark::State& state) {
  const std::string text = datagen::GenerateDefinition(10u << 20);
  for (auto _ : state) {
    Server server;
    server.open(text);
    server.publish();
  }
  state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_OpenTenMiB)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
