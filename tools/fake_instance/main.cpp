// Runs the fake instance until interrupted. Prints the port it listens on.
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <mutex>
#include <iostream>
#include <thread>

#include "fake_instance.h"
#include "util/text.h"

namespace {
// A signal handler may do very little; writing a volatile sig_atomic_t is allowed, so the handlers
// only set this and main does the stopping.
volatile sig_atomic_t gStop = 0;

// The option summary; `--help` prints it with the defaults to standard output.
void usage(std::ostream& out) {
  // A default configuration, so the credentials and host printed below follow the real defaults.
  const fake::Config d;
  out << "usage: fake_instance --data DIR [--host H] [--port N] [--latency-ms N]\n"
         "         [--cert F --key F] [--user U --pass P] [--client-id I --client-secret S]\n"
         "         [--token-lifetime N] [--status TABLE=CODE] [--rate-limit N]\n"
         "         [--hang TABLE] [--oversize TABLE=BYTES] [--processflow-delay-ms N]\n"
         "         [--fail-write N=CODE] [--delay-write N=MS] [--fail-delete TABLE=CODE]\n"
         "         [--generated-flows N] [--port-file F] [--log F]\n"
         "\n"
         "A local stand-in for a ServiceNow instance, for tests and the demo: serves\n"
         "DIR/tables/<table>.json and DIR/processflow/<sys_id>.json, and the OAuth2\n"
         "token endpoint. Table API writes (POST, PATCH, PUT, DELETE) change the\n"
         "tables in memory only; --fail-write and --delay-write count them from 1.\n"
         "--log writes one line per request, with the body of every write.\n"
         "--generated-flows adds N copies of the sample subflow in the scope\n"
         "x_tavrine_gen, for exporting a whole scope.\n"
         "Prints the port it listens on (--port 0, the default, picks\n"
         "a free one).\n"
         "\n"
         "Default credentials:\n"
         "  Basic:  --user "
      << d.user << " --pass " << d.password
      << "\n"
         "  OAuth2: --client-id "
      << d.clientID << " --client-secret " << d.clientSecret
      << "\n"
         "Listens on "
      << d.host << "; HTTPS with --cert and --key.\n";
}
}  // namespace

// Parses the options into a configuration, starts the instance, announces its port and waits for a
// signal. Exit code 2 means wrong usage, 1 a failed start, and 0 help or a normal end.
int main(int argc, char** argv) {
  fake::Config c;
  std::string portFile, logFile;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Takes the argument after the option and moves i past it, so the loop does not read the value
    // as an option. An option at the very end without its value prints the usage and exits.
    auto next = [&]() -> std::string {
      if (i + 1 >= argc) {
        usage(std::cerr);
        std::exit(2);
      }
      return argv[++i];
    };
    // Cuts at the first equals sign: "incident=503" gives "incident" and "503".
    auto split = [](const std::string& s) {
      const size_t eq = s.find('=');
      return std::make_pair(s.substr(0, eq), eq == std::string::npos ? "" : s.substr(eq + 1));
    };
    if (a == "--help" || a == "-h") {
      usage(std::cout);
      return 0;
    }
    if (a == "--data") c.dataDir = next();
    else if (a == "--host") c.host = next();
    else if (a == "--port") c.port = std::stoi(next());
    else if (a == "--latency-ms") c.latency = std::chrono::milliseconds(std::stoi(next()));
    else if (a == "--cert") c.certFile = next();
    else if (a == "--key") c.keyFile = next();
    else if (a == "--user") c.user = next();
    else if (a == "--pass") c.password = next();
    else if (a == "--client-id") c.clientID = next();
    else if (a == "--client-secret") c.clientSecret = next();
    else if (a == "--token-lifetime") c.tokenLifetime = std::stoll(next());
    else if (a == "--status") {
      auto [t, v] = split(next());
      // Options like this one fill a map, so they may be repeated for different tables; for the
      // same table the last one counts.
      c.tableStatus[t] = std::stoi(v);
    } else if (a == "--rate-limit") c.rateLimitFirst = std::stoi(next());
    else if (a == "--hang") c.hangTables.insert(next());
    else if (a == "--oversize") {
      auto [t, v] = split(next());
      c.oversizeTables[t] = std::stoull(v);
    } else if (a == "--processflow-delay-ms") c.processFlowDelay = std::chrono::milliseconds(std::stoi(next()));
    else if (a == "--fail-write") {
      auto [n, v] = split(next());
      c.writeStatus[std::stoi(n)] = std::stoi(v);
    } else if (a == "--delay-write") {
      auto [n, v] = split(next());
      c.writeDelay[std::stoi(n)] = std::chrono::milliseconds(std::stoi(v));
    } else if (a == "--fail-delete") {
      auto [t, v] = split(next());
      c.deleteStatus[t] = std::stoi(v);
    } else if (a == "--port-file") portFile = next();
    else if (a == "--log") logFile = next();
    else if (a == "--generated-flows") c.generatedFlows = std::stoi(next());
    else {
      usage(std::cerr);
      return 2;
    }
  }
  // The instance gets a copy of the configuration, so all options must be parsed by now.
  fake::FakeInstance inst(c);
  // One line per request as it arrives: method and target (path and query),
  // and for a write its body, control characters escaped.
  std::ofstream log;
  // Requests arrive on several server threads; the mutex keeps each line whole.
  std::mutex logMu;
  if (!logFile.empty()) {
    // Appends, so the lines of earlier runs are kept.
    log.open(logFile, std::ios::app);
    inst.OnRequest([&](const fake::LoggedRequest& r) {
      std::lock_guard<std::mutex> lock(logMu);
      log << r.method << " " << r.target;
      if (!r.body.empty()) log << " " << util::EscapeControls(r.body);
      // Flushes after every line, so a test can read the log while the instance is still running.
      log << std::endl;
    });
  }
  std::string error;
  // The observer is already set at this point, as it has to be before the first request can
  // arrive.
  if (!inst.Start(&error)) {
    std::cerr << "fake_instance: " << error << "\n";
    return 1;
  }
  signal(SIGINT, [](int) { gStop = 1; });
  signal(SIGTERM, [](int) { gStop = 1; });
  // Printed only after binding, so whoever reads the port can connect right away; with port 0 this
  // is the one the system chose. The flush matters when the output goes to a pipe.
  std::cout << inst.Port() << std::endl;
  // Written after a successful start, so a script may wait for the number to appear in it. A file
  // that cannot be opened is passed over, and the instance serves all the same.
  if (!portFile.empty()) {
    FILE* f = std::fopen(portFile.c_str(), "w");
    if (f) {
      std::fprintf(f, "%d\n", inst.Port());
      std::fclose(f);
    }
  }
  while (!gStop) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  std::cerr << "fake_instance: " << inst.RequestCount() << " requests, " << inst.ConnectionCount() << " connections\n";
  // log and logMu are declared after inst and so are destroyed before it. Stopping here ends the
  // server threads while the observer's references are still valid; leaving it to the destructor
  // would be too late.
  inst.Stop();
  return 0;
}
