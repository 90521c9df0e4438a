/*
 * Turns the command line and the environment into one settings object, starts the server with it
 * and waits until the context is cancelled. Bad values are refused through `CommandError` before
 * the server exists, and the warnings about who can reach it come after those checks but before
 * the start.
 */
#include "cli/serve_command.h"

#include <charconv>
#include <chrono>
#include <thread>

#include "cli/build_client.h"
#include "cli/command_error.h"
#include "editor/address.h"
#include "editor/assets.h"
#include "platform/http_library.h"
#include "serve/server.h"
#include "util/loopback_host.h"
#include "util/text.h"
#include "version.h"

namespace cli {

namespace {

// How often the wait for Ctrl+C looks at the context.
constexpr auto kPoll = std::chrono::milliseconds(50);

// The dev server must be plain http on this machine: the pages it gives are
// served as this server's own.
util::Status checkDevServer(const std::string& url) {
  const std::string prefix = "http://";
  std::string host;
  if (util::StartsWith(url, prefix)) {
    const std::string rest = url.substr(prefix.size());
    if (rest.find('/') == std::string::npos && rest.find('@') == std::string::npos) {
      if (auto address = editor::ParseListenAddress(rest)) {
        if (address->hostGiven && address->loopback) return {};
      }
    }
  }
  return util::Error("TAVRINE_SERVE_VITE " + util::Quote(url) +
                     " must be http://host:port on this machine (e.g. http://127.0.0.1:5173)");
}

void warnBeyondLoopback(Io& io, const serve::Settings& s) {
  if (!s.address.loopback) {
    io.err << "Warning: the server listens on " << editor::HostPort(s.address.host, s.address.port)
           << ", which other machines can reach";
    if (s.mode == serve::Mode::App) {
      io.err << "; instance credentials then cross the network, so put it behind a TLS reverse proxy";
    }
    io.err << "\n";
  }
  // Independent of the warning above: a loopback server behind a trusted proxy skips that one and
  // can still give this one.
  if (s.mode == serve::Mode::App && s.allowList.Empty()) {
    io.err << "Warning: TAVRINE_SERVE_ALLOW is empty, so no instance can be signed in to; "
              "list the instances' addresses in it, separated by commas\n";
  }
}

// TAVRINE_SERVE_FETCHES: the flows fetched at once from one instance.
util::Result<size_t> fetchesPerInstance(const std::string& text) {
  size_t n = 0;
  // `from_chars` accepts no leading space or plus sign, and a number too large for `size_t` sets
  // `ec`. The test of `end` refuses trailing text, so "8x" fails although 8 was read.
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), n);
  if (ec != std::errc() || end != text.data() + text.size() || n < 1 || n > serve::kMaxFetchesPerInstance) {
    return util::Error("TAVRINE_SERVE_FETCHES " + util::Quote(text) + " is not a whole number from 1 to " +
                       std::to_string(serve::kMaxFetchesPerInstance));
  }
  return n;
}

}  // namespace

int runServe(Io& io, const util::Context& ctx, const Options& o) {
  auto address = editor::ParseListenAddress(o.serve);
  if (!address) return CommandError(io, "serve " + address.error().message());
  serve::Settings s;
  s.address = *address;
  s.mode = o.isPublic ? serve::Mode::Public : serve::Mode::App;
  s.version = build::kVersion;
  s.assets = editor::EmbeddedAssets();
  auto allow = serve::AllowList::Parse(io.getenv("TAVRINE_SERVE_ALLOW"));
  if (!allow) return CommandError(io, allow.error().message());
  s.allowList = std::move(*allow);
  s.trustProxy = io.getenv("TAVRINE_SERVE_TRUST_PROXY") == "1";
  // An empty value leaves the count that `Settings` starts with.
  if (const std::string fetches = io.getenv("TAVRINE_SERVE_FETCHES"); !fetches.empty()) {
    auto n = fetchesPerInstance(fetches);
    if (!n) return CommandError(io, n.error().message());
    s.fetchesPerInstance = *n;
  }
  s.clientOptions = clientOptionsFrom(io);
  if (o.dev) {
    s.pages = serve::PageSource::DevServer;
    if (const std::string vite = io.getenv("TAVRINE_SERVE_VITE"); !vite.empty()) s.devServer = vite;
    // Runs on the address in use, whether it came from the environment or is the default of
    // `Settings`.
    if (auto st = checkDevServer(s.devServer); !st) return CommandError(io, st.error().message());
  }
  if (s.mode == serve::Mode::App) {
    if (const std::string why = platform::HttpLibraryError(); !why.empty()) return CommandError(io, why);
  }
  // With a proxy in front, other machines may reach even a loopback server, so a trusted proxy is
  // enough to ask for the warnings.
  if (!s.address.loopback || s.trustProxy) warnBeyondLoopback(io, s);

  // Both values are printed after `s` has been moved into the server, so they are copied while `s`
  // still holds them.
  const std::string devServer = s.devServer;
  const serve::PageSource pages = s.pages;
  serve::Server server(std::move(s));
  if (auto started = server.Start(); !started) return CommandError(io, "serve: " + started.error().message());
  io.out << "Server running at " << server.URL() << (o.isPublic ? " (public site)" : "") << "\n" << std::flush;
  if (pages == serve::PageSource::DevServer) {
    io.err << "Pages come from the Vite dev server at " << devServer << " (npm run dev in web/).\n";
  }
  io.err << "Press Ctrl+C to stop.\n" << std::flush;
  while (!ctx.Done()) std::this_thread::sleep_for(kPoll);
  // Reached about one poll interval after the context is cancelled, so the server is stopped on
  // this thread before the exit code is returned.
  server.Stop();
  io.err << "Server stopped.\n";
  return 0;
}

}  // namespace cli
