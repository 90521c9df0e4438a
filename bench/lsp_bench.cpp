// The language server's answer to typing, in process (the session as the
// server runs it): the time from a one-character change of a 2,000-step
// definition reaching the server to its diagnostics written out, against the
// 50 ms goal; and the same for opening a 10 MiB definition, against the
// second that `--validate` is held to for such a document, beside the
// validator's own work on the same text (reading and checking it, what
// `--validate` does) and the reading of the message's JSON.
//
// A change after a pause is checked at once (the pause the server leaves
// applies only to the changes of a burst), so none is added here. The
// messages are written before the clock starts: the client writes them.
// Wall time is what a user waits for; CPU time is this thread's, which a
// loaded machine does not inflate. Prints min, median and max of each.
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

#include "definition.h"
#include "lsp/json_rpc.h"
#include "lsp/outbox.h"
#include "lsp/session.h"
#include "schema/flow_def_reader.h"
#include "schema/validate.h"
#include "sized_definition.h"

namespace {

using nlohmann::json;

constexpr double kChangeLimitMs = 50;
constexpr double kValidateBudgetMs = 1000;
constexpr int kChangeRounds = 41;
constexpr int kOpenRounds = 7;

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
};

std::string openMessage(const std::string& text) {
  return lsp::MessageText(
      {{"jsonrpc", "2.0"},
       {"method", "textDocument/didOpen"},
       {"params",
        {{"textDocument", {{"uri", "file:///f.yaml"}, {"languageId", "yaml"}, {"version", 1}, {"text", text}}}}}});
}

// Types a character into the flow's name (line 0, after "name: ") or takes
// it back.
std::string changeMessage(int version, bool add) {
  return lsp::MessageText({{"jsonrpc", "2.0"},
                           {"method", "textDocument/didChange"},
                           {"params",
                            {{"textDocument", {{"uri", "file:///f.yaml"}, {"version", version}}},
                             {"contentChanges", json::array({{{"range",
                                                               {{"start", {{"line", 0}, {"character", 6}}},
                                                                {"end", {{"line", 0}, {"character", add ? 6 : 7}}}}},
                                                              {"text", add ? "x" : ""}}})}}}});
}

double threadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_nsec) / 1e6;
}

struct Times {
  std::vector<double> wall, cpu;
};

template <typename Work>
void timeOnce(Times& times, Work&& work) {
  const auto start = std::chrono::steady_clock::now();
  const double cpu = threadCpuMs();
  work();
  times.cpu.push_back(threadCpuMs() - cpu);
  times.wall.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

void printLine(const char* what, const Times& t, double limitMs) {
  const auto [lo, hi] = std::minmax_element(t.wall.begin(), t.wall.end());
  const double wall = median(t.wall), cpu = median(t.cpu);
  std::printf("%-26s wall min %.1f / median %.1f / max %.1f ms; CPU median %.1f ms", what, *lo, wall, *hi, cpu);
  if (limitMs > 0) {
    std::printf("; median %.1f ms = %.2fx the %.0f ms limit (CPU %.2fx)", wall, wall / limitMs, limitMs, cpu / limitMs);
  }
  std::printf("\n");
}

void changeOf2000Steps() {
  const std::string text = bench::DefinitionWithSteps(2000);
  Server server;
  server.session.Handle(openMessage(text));
  server.publish();
  std::vector<std::string> changes;
  for (int i = 0; i < kChangeRounds + 5; ++i) changes.push_back(changeMessage(i + 2, i % 2 == 0));
  Times times;
  for (size_t i = 0; i < changes.size(); ++i) {
    auto work = [&] {
      server.session.Handle(changes[i]);
      server.publish();
    };
    if (i < 5) {
      work();  // warm-up
      continue;
    }
    timeOnce(times, work);
  }
  std::printf("a one-character change of a 2,000-step definition (%zu bytes), %d rounds:\n", text.size(),
              kChangeRounds);
  printLine("  change to diagnostics", times, kChangeLimitMs);
}

void openTenMiB() {
  const std::string text = datagen::GenerateDefinition(10u << 20);
  const std::string message = openMessage(text);
  Times open, validator, jsonRead;
  for (int i = 0; i < kOpenRounds; ++i) {
    timeOnce(open, [&] {
      Server server;
      server.session.Handle(message);
      server.publish();
    });
    timeOnce(validator, [&] {
      std::vector<schema::ReadWarning> warnings;
      auto def = schema::Parse(text, &warnings);
      if (def) (void)schema::Problems(*def);
    });
    timeOnce(jsonRead, [&] { (void)lsp::ReadMessage(message); });
  }
  std::printf("opening a %zu-byte definition, %d rounds:\n", text.size(), kOpenRounds);
  printLine("  open to diagnostics", open, kValidateBudgetMs);
  printLine("  the validator alone", validator, kValidateBudgetMs);
  printLine("  reading the message JSON", jsonRead, 0);
  std::printf("  open / validator alone: %.2fx (wall medians)\n", median(open.wall) / median(validator.wall));
}

}  // namespace

int main() {
  changeOf2000Steps();
  openTenMiB();
  return 0;
}
