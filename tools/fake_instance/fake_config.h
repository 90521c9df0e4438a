#pragma once

// The settings and request log of the fake instance, apart from the server
// itself (fake_instance.h), so that code which only configures one need not
// compile the JSON library.

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <string>

namespace fake {

class FakeInstance;  // fake_instance.h

// How a FakeInstance serves; every fault is off by default.
struct Config {
  // Directory with tables/<table>.json (arrays of rows) and processflow/<sys_id>.json.
  std::string dataDir;
  std::string host = "127.0.0.1";
  int port = 0;  // 0 picks a free port
  std::chrono::milliseconds latency{0};
  // Requests answered at once. The server holds a worker for each open
  // connection until it has been idle for two seconds, so a bench of many
  // clients, each keeping its connections, needs more than the default.
  size_t workers = 32;
  std::string certFile, keyFile;  // TLS when both are set
  std::string user = "admin", password = "admin";
  // Further users it lets in with HTTP Basic, by name: their passwords. All
  // see the same records.
  std::map<std::string, std::string> moreUsers;
  std::string clientID = "tavrine-client", clientSecret = "tavrine-secret";
  int64_t tokenLifetime = 1800;  // expires_in of issued tokens; < 0 leaves the member out
  // Copies of a sample subflow served beside the data's own flows, all in one
  // scope (generated_flows.h); 0 serves the data as it is.
  int generatedFlows = 0;
  // Table answers compressed as the client accepts; benchmarks turn it off,
  // since over the relay, which does not limit bandwidth, compressing saves
  // nothing and would cost the fake more CPU than the program measured uses.
  bool compressAnswers = true;
  // Writes keep only the fields that are columns of their table on a real
  // instance (real_columns.h) and drop the rest without an error, as an
  // instance's Table API does, and those tables answer reads while empty;
  // off, every field sent is stored.
  bool strictColumns = true;
  // Faults.
  std::map<std::string, int> tableStatus;  // table -> status answered instead of rows
  std::string tableStatusBody;             // body of those answers; 2000 'e's when empty
  // table -> how many of its requests tableStatus answers, after which the
  // table answers as usual; a table not named here answers it every time.
  std::map<std::string, int> tableStatusTimes;
  std::map<std::string, int> queryStatus;         // sysparm_query substring -> status
  std::map<std::string, std::string> redirects;   // table -> URL answered with 302
  std::set<std::string> truncatedTables;          // the body stops halfway through its announced length
  int rateLimitFirst = 0;                         // the first N table requests answer 429
  std::set<std::string> hangTables;               // answer 200 and a body that never ends
  std::map<std::string, size_t> oversizeTables;   // table -> body size in bytes
  std::set<std::string> ignoreOffsetTables;       // answer every page as the first one
  std::chrono::milliseconds processFlowDelay{0};  // the processflow answer waits this long
  int tokenStatus = 200;                          // status of the token endpoint
  std::string tokenBody;                          // body instead of a token, when set
  // Faults of the Table API's writes (POST, PATCH, PUT, DELETE), each counted
  // from 1 in arrival order, whatever its table and whether it succeeds.
  std::map<int, int> writeStatus;                       // Nth write -> status answered; the write does not happen
  std::map<int, std::chrono::milliseconds> writeDelay;  // Nth write waits this long, then lands
  std::map<std::string, int> deleteStatus;              // table -> status answered to every DELETE in it
  // Called when the Nth write arrives, before it is looked at: a colleague's
  // change (FakeInstance::EditRecord) landing between a client's check and its write.
  std::map<int, std::function<void(FakeInstance&)>> beforeWrite;
};

struct LoggedRequest {
  std::string method;
  std::string path;
  std::string target;  // path and query exactly as sent
  std::map<std::string, std::string> params;
  std::string authorization;
  std::string body;  // the request body of a Table API write; empty otherwise
};

// Called for every request as it arrives (the command-line server's request log).
using RequestObserver = std::function<void(const LoggedRequest&)>;

}  // namespace fake
