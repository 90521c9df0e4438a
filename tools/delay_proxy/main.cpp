// Relays a loopback port to a target with a simulated round-trip time until
// interrupted; prints the port it listens on, and on exit the number of
// connections it relayed.
#include <signal.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "delay_proxy.h"

namespace {
// The type and `volatile` let the signal handlers set it while main looks at it every 50 ms.
volatile sig_atomic_t gStop = 0;

int usage() {
  std::fprintf(stderr,
               "usage: delay_proxy --target HOST:PORT --rtt-ms N [--port-file F]\n"
               "\n"
               "Listens on a free port of 127.0.0.1 and relays every connection to HOST:PORT,\n"
               "passing each chunk on half a round trip after it was read and nothing on a\n"
               "new connection before one round trip has gone by.\n");
  return 2;
}
}  // namespace

int main(int argc, char** argv) {
  std::string target, portFile;
  long rttMs = -1;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Each option takes a value, so a last argument standing alone is an error, and argv[++i]
    // below stays in range.
    if (i + 1 >= argc) return usage();
    if (a == "--target") target = argv[++i];
    else if (a == "--rtt-ms") rttMs = std::strtol(argv[++i], nullptr, 10);
    else if (a == "--port-file") portFile = argv[++i];
    else return usage();
  }
  // Splits at the last colon, so the host may hold colons itself: `::1:8080` gives host `::1` and
  // port 8080.
  const size_t colon = target.rfind(':');
  if (colon == std::string::npos || rttMs < 0) return usage();
  delay::DelayProxy proxy(target.substr(0, colon), std::atoi(target.c_str() + colon + 1),
                          std::chrono::milliseconds(rttMs));
  std::string error;
  if (!proxy.Start(&error)) {
    std::fprintf(stderr, "delay_proxy: %s\n", error.c_str());
    return 1;
  }
  signal(SIGINT, [](int) { gStop = 1; });
  signal(SIGTERM, [](int) { gStop = 1; });
  // Start has succeeded, so the port is already listening when a caller reads it. The flush
  // matters when stdout is a pipe or a file, where the line would stay in the buffer.
  std::printf("%d\n", proxy.Port());
  std::fflush(stdout);
  if (!portFile.empty()) {
    if (FILE* f = std::fopen(portFile.c_str(), "w")) {
      std::fprintf(f, "%d\n", proxy.Port());
      std::fclose(f);
    }
  }
  while (!gStop) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // Joins the relay thread first, so the count printed next is final.
  proxy.Stop();
  std::fprintf(stderr, "delay_proxy: %zu connections\n", proxy.ConnectionCount());
  return 0;
}
