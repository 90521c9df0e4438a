/*
 * Runs the editor's server in the foreground: the address is parsed, the server started, and this
 * thread then sleeps and polls the context until it is cancelled, so Stop follows within about one
 * poll interval.
 */
#include "cli/editor_command.h"

#include <chrono>
#include <thread>

#include "cli/command_error.h"
#include "editor/address.h"
#include "editor/assets.h"
#include "editor/server.h"

namespace cli {

namespace {

// How often the wait for Ctrl+C looks at the context.
constexpr auto kPoll = std::chrono::milliseconds(50);

}  // namespace

int runEditor(Io& io, const util::Context& ctx, const std::string& addr) {
  auto address = editor::ParseListenAddress(addr);
  if (!address) {
    return CommandError(io, "editor " + address.error().message());
  }
  if (!address->loopback) {
    io.err << "Warning: the editor listens on " << editor::HostPort(address->host, address->port)
           << ", which other machines can reach; leave the host out (:" << address->port
           << ") to serve this machine only\n";
  }
  editor::Server server(*address, editor::EmbeddedAssets());
  if (auto started = server.Start(); !started) {
    return CommandError(io, "editor: " + started.error().message());
  }
  // Flushed at once because the wait below lasts until Ctrl+C; a buffered URL might not reach a
  // pipe or file before then.
  io.out << "Editor running at " << server.URL() << "\n" << std::flush;
  io.err << "Press Ctrl+C to stop.\n" << std::flush;
  while (!ctx.Done()) std::this_thread::sleep_for(kPoll);
  server.Stop();
  io.err << "Editor stopped.\n";
  return 0;
}

}  // namespace cli
