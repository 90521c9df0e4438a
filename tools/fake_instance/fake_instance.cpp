/*
 * Serves a small ServiceNow imitation out of tables held in memory. Start loads the JSON files,
 * adds the generated flows, registers the handlers, binds, and only then starts the thread that
 * listens. A request passes the pre-routing handler, which logs and counts it, then a route, then
 * the post-routing handler, which ends the count. Server threads and the owner's calls share the
 * tables, flows, tokens and log under mu_. That mutex is not recursive, so code holding it must
 * not call a method that locks it too.
 */
#include "fake_instance.h"

#include <httplib.h>
#ifndef _WIN32
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#endif

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "codec.h"
#include "generated_flows.h"
#include "processflow_synth.h"
#include "real_columns.h"
#include "util/text.h"

namespace fake {

namespace {

// The log entry of the request this server thread serves, while its body is
// still to come (a Table API write: the body is read after pre-routing).
thread_local size_t tPendingLogIndex = 0;
// True from pre-routing until logWriteBody takes the entry; a second call for the same request
// then returns at once, so the observer hears of each write once.
thread_local bool tPendingLog = false;

// Searches the whole path instead of its start, because a request sent through a proxy has the
// scheme and host in front.
bool isTableWrite(const httplib::Request& req) {
  return req.method != "GET" && req.path.find("/api/now/table/") != std::string::npos;
}

// Gives an empty string when the file cannot be opened. That is no valid JSON, so Start reports an
// unreadable table file as a bad one.
std::string readFile(const std::filesystem::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// cpp-httplib listens with a backlog of 5, so a burst of new connections
// (a team's server opening many flows at once) overflows it and the kernel
// drops their handshakes, which clients retry only after a second or more:
// waits an instance, which queues thousands, never causes. Listening again on
// the bound socket raises the backlog to the system's maximum.
void widenBacklog(int port) {
#ifndef _WIN32
  // The server's socket is not at hand here, so the descriptors are probed by number; getsockname
  // fails for those that are closed or no sockets, and they are skipped.
  for (int fd = 0; fd < 1024; ++fd) {
    sockaddr_storage addr{};
    socklen_t len = sizeof addr;
    if (getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) continue;
    int bound = -1;
    if (addr.ss_family == AF_INET) bound = ntohs(reinterpret_cast<sockaddr_in*>(&addr)->sin_port);
    if (addr.ss_family == AF_INET6) bound = ntohs(reinterpret_cast<sockaddr_in6*>(&addr)->sin6_port);
    int listening = 0;
    socklen_t size = sizeof listening;
    // Accepted connections have the same local port as the listening socket, so the port alone
    // does not single it out; SO_ACCEPTCONN does.
    if (bound == port && getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &size) == 0 && listening != 0) {
      listen(fd, SOMAXCONN);
    }
  }
#else
  (void)port;
#endif
}

}  // namespace

FakeInstance::FakeInstance(Config config) : config_(std::move(config)) {}

// A std::thread destroyed while joinable ends the program, so the destructor has to join through
// Stop.
FakeInstance::~FakeInstance() { Stop(); }

// The port is known only once Start has bound it: before that it is 0, and after a failed bind -1.
std::string FakeInstance::BaseURL() const {
  const bool tls = !config_.certFile.empty() && !config_.keyFile.empty();
  return std::string(tls ? "https" : "http") + "://" + config_.host + ":" + std::to_string(port_);
}

// Table reads copy their rows under the same lock, so a request served meanwhile sees either the
// old rows or the new ones, not a mixture.
void FakeInstance::SetTable(const std::string& table, nlohmann::json rows) {
  std::lock_guard<std::mutex> lock(mu_);
  tables_[table] = std::move(rows);
}

void FakeInstance::SetProcessFlow(const std::string& sysID, std::string body) {
  std::lock_guard<std::mutex> lock(mu_);
  processFlows_[sysID] = std::move(body);
}

size_t FakeInstance::RequestCount() const {
  std::lock_guard<std::mutex> lock(mu_);
  return log_.size();
}
// Counts distinct pairs of remote address and port, so many requests over one kept-alive
// connection count once.
size_t FakeInstance::ConnectionCount() const {
  std::lock_guard<std::mutex> lock(mu_);
  return connections_.size();
}
size_t FakeInstance::TokenRequestCount() const {
  std::lock_guard<std::mutex> lock(mu_);
  return tokenRequests_;
}
std::vector<LoggedRequest> FakeInstance::Requests() const {
  std::lock_guard<std::mutex> lock(mu_);
  return log_;
}
// Filters the copy that Requests takes under the lock, so it must be called without mu_ held. The
// token path is compared by its end, which also fits the proxied form.
std::vector<LoggedRequest> FakeInstance::Writes() const {
  std::vector<LoggedRequest> out;
  for (auto& r : Requests()) {
    if (r.method != "GET" && !util::EndsWith(r.path, "/oauth_token.do")) out.push_back(r);
  }
  return out;
}
std::map<std::string, nlohmann::json> FakeInstance::Tables() const {
  std::lock_guard<std::mutex> lock(mu_);
  return tables_;
}
// Null means that no reference needs looking up: either the client did not ask for all display
// values or no row was written. That spares plain reads from indexing every table.
std::unique_ptr<ReferenceDisplays> FakeInstance::referenceDisplays(bool displayAll) const {
  std::lock_guard<std::mutex> lock(mu_);
  if (!displayAll || writtenRows_.empty()) return nullptr;
  return std::make_unique<ReferenceDisplays>(IndexReferenceDisplays(tables_));
}
// Takes the lock for each row, so the caller must have released it before rendering.
bool FakeInstance::written(const nlohmann::json& row) const {
  std::lock_guard<std::mutex> lock(mu_);
  return writtenRows_.count(FieldOf(row, "sys_id").first) > 0;
}
void FakeInstance::logWriteBody(const std::string& body) {
  if (!tPendingLog) return;
  tPendingLog = false;
  LoggedRequest l;
  {
    std::lock_guard<std::mutex> lock(mu_);
    if (tPendingLogIndex >= log_.size()) return;  // the log was reset meanwhile
    log_[tPendingLogIndex].body = body;
    l = log_[tPendingLogIndex];
  }
  // Called with a copy and after the lock is released, so an observer may itself call Requests or
  // the counters without a deadlock.
  if (observer_) observer_(l);
}
std::vector<LoggedRequest> FakeInstance::TableRequests(const std::string& table) const {
  std::vector<LoggedRequest> out;
  for (auto& r : Requests()) {
    if (r.path == "/api/now/table/" + table) out.push_back(r);
  }
  return out;
}
// Tables, tokens and the progress of the rate limit and table faults stay as they are. So does
// inFlight_, since requests being served will still decrement it.
void FakeInstance::ResetCounters() {
  std::lock_guard<std::mutex> lock(mu_);
  log_.clear();
  connections_.clear();
  tokenRequests_ = 0;
  peak_ = 0;
  writes_ = 0;
}

bool FakeInstance::faultStillDue(const std::string& table) {
  const auto limit = config_.tableStatusTimes.find(table);
  if (limit == config_.tableStatusTimes.end()) return true;
  std::lock_guard<std::mutex> lock(mu_);
  // Compares the count before raising it: with a limit of 2, the counts 0 and 1 give the fault,
  // and the third request, at 2, is served normally. A table without a limit has returned above
  // and fails every time.
  return tableFaults_[table]++ < limit->second;
}

bool FakeInstance::authorized(const std::string& header) {
  if (header.rfind("Basic ", 0) == 0) {
    const std::string creds = DecodeBase64(header.substr(6));
    if (creds == config_.user + ":" + config_.password) return true;
    // Splits at the first colon, so a password may contain more of them: "ann:x:y" is user "ann"
    // with password "x:y".
    const size_t colon = creds.find(':');
    if (colon == std::string::npos) return false;
    const auto other = config_.moreUsers.find(creds.substr(0, colon));
    return other != config_.moreUsers.end() && other->second == creds.substr(colon + 1);
  }
  // Being in the set is the whole test; the lifetime told to the client is not checked here.
  if (header.rfind("Bearer ", 0) == 0) {
    std::lock_guard<std::mutex> lock(mu_);
    return tokens_.count(header.substr(7)) > 0;
  }
  return false;
}

bool FakeInstance::Start(std::string* error) {
  namespace fs = std::filesystem;
  if (!config_.dataDir.empty()) {
    const fs::path dir(config_.dataDir);
    std::error_code ec;
    // With the error code given, a missing directory yields an empty range instead of an
    // exception, so either subdirectory may be absent.
    for (const auto& e : fs::directory_iterator(dir / "tables", ec)) {
      if (e.path().extension() != ".json") continue;
      // Parsing with exceptions off returns a discarded value for malformed text, which the next
      // check turns into an error.
      auto rows = nlohmann::json::parse(readFile(e.path()), nullptr, false);
      if (rows.is_discarded() || !rows.is_array()) {
        if (error) *error = "bad table file " + e.path().string();
        return false;
      }
      // Filled without the lock, which is fine only because no server thread runs yet.
      tables_[e.path().stem().string()] = std::move(rows);
    }
    for (const auto& e : fs::directory_iterator(dir / "processflow", ec)) {
      if (e.path().extension() == ".json") processFlows_[e.path().stem().string()] = readFile(e.path());
    }
  }
  // Must follow the loading, since the template flow is copied from the tables, and must precede
  // the listening thread, since it changes them without the lock.
  AddGeneratedFlows(tables_, config_.generatedFlows);
  if (!config_.certFile.empty() && !config_.keyFile.empty()) {
#ifdef CPPHTTPLIB_OPENSSL_SUPPORT
    server_ = std::make_unique<httplib::SSLServer>(config_.certFile.c_str(), config_.keyFile.c_str());
#else
    if (error) *error = "this build serves no TLS (cpp-httplib without OpenSSL)";
    return false;
#endif
  } else {
    server_ = std::make_unique<httplib::Server>();
  }
  // An SSLServer whose certificate or key did not load is constructed all the same and shows it
  // only here.
  if (!server_->is_valid()) {
    if (error) *error = "cannot set up the server (certificate or key)";
    return false;
  }
  // A worker stays with its connection while that is kept alive, so this number bounds the
  // connections served at once. The server takes ownership of the pool.
  server_->new_task_queue = [workers = config_.workers] { return new httplib::ThreadPool(workers); };
  // High enough that the server does not close a busy connection after a few requests, so
  // ConnectionCount reflects how well the client reuses its own.
  server_->set_keep_alive_max_count(100000);
  // Accepted sockets inherit TCP_NODELAY from the listening socket on Linux;
  // without it, responses written in pieces wait for delayed ACKs.
  server_->set_socket_options([](socket_t sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&yes), sizeof yes);
    setsockopt(sock, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&yes), sizeof yes);
  });
  // Idle connections keep a server thread each; a short wait bounds how long Stop takes.
  server_->set_keep_alive_timeout(2);
  // Handlers are registered before the listening thread exists, so no request can meet a
  // half-filled routing table.
  install();
  installWrites();
  // Port 0 lets the system choose. Both branches end in -1 on failure, so one check covers them.
  port_ = config_.port == 0 ? server_->bind_to_any_port(config_.host)
                            : (server_->bind_to_port(config_.host, config_.port) ? config_.port : -1);
  if (port_ <= 0) {
    if (error) *error = "cannot bind " + config_.host + ":" + std::to_string(config_.port);
    return false;
  }
  // Has to come after binding, as it finds the socket by its port.
  widenBacklog(port_);
  thread_ = std::thread([this] { server_->listen_after_bind(); });
  // Waits up to about five seconds for the loop to run, so that a Stop right after Start finds a
  // running server to stop.
  for (int i = 0; i < 5000 && !server_->is_running(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// The flag goes first: slow and hanging answers poll it, and without it the join would wait for
// them. A second call finds no joinable thread, so the destructor may follow an explicit Stop.
void FakeInstance::Stop() {
  stopping_ = true;
  if (server_) server_->stop();
  if (thread_.joinable()) thread_.join();
}

// The handlers capture this and run on server threads, so the object has to outlive them; the join
// in Stop sees to that.
void FakeInstance::install() {
  auto& s = *server_;
  // A request sent through a proxy names the whole URL ("GET http://host/path").
  const std::string kViaProxy = "(?:https?://[^/]+)?";
  s.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response&) {
    LoggedRequest l;
    l.method = req.method;
    l.path = req.path;
    l.target = req.target;
    // A parameter given more than once keeps its last value.
    for (const auto& [k, v] : req.params) l.params[k] = v;
    l.authorization = req.get_header_value("Authorization");
    tPendingLog = isTableWrite(req);
    // A write is reported later by logWriteBody, once its body is known. The observer runs on
    // server threads, possibly several at once.
    if (observer_ && !tPendingLog) observer_(l);
    {
      std::lock_guard<std::mutex> lock(mu_);
      // Index and append share one lock, so the index is surely this request's entry and not that
      // of a parallel one.
      tPendingLogIndex = log_.size();
      log_.push_back(std::move(l));
      connections_.insert({req.remote_addr, req.remote_port});
    }
    const int now = ++inFlight_;
    int peak = peak_.load();
    // Raises the peak without a lock. Say peak is 3 and now is 5: if another thread stores 4
    // first, the exchange fails, reloads 4 and tries again; if it stored 6, the loop ends.
    while (now > peak && !peak_.compare_exchange_weak(peak, now)) {
    }
    // Sleeps after counting, so requests waiting out the latency together show up in the peak.
    if (config_.latency.count() > 0) std::this_thread::sleep_for(config_.latency);
    return httplib::Server::HandlerResponse::Unhandled;
  });
  s.set_post_routing_handler([this](const httplib::Request& req, httplib::Response&) {
    logWriteBody(req.body);  // a write that no handler took
    --inFlight_;
  });

  s.Post(kViaProxy + "/oauth_token.do", [this](const httplib::Request& req, httplib::Response& res) {
    {
      // Counted before anything is checked, so refused token requests count as well.
      std::lock_guard<std::mutex> lock(mu_);
      ++tokenRequests_;
    }
    std::string id = req.get_param_value("client_id"), secret = req.get_param_value("client_secret");
    const std::string auth = req.get_header_value("Authorization");
    // A Basic header replaces the credentials from the parameters. Without a colon, the whole text
    // is the id and the secret is empty.
    if (auth.rfind("Basic ", 0) == 0) {
      const std::string creds = DecodeBase64(auth.substr(6));
      const size_t colon = creds.find(':');
      id = creds.substr(0, colon);
      secret = colon == std::string::npos ? "" : creds.substr(colon + 1);
    }
    // A configured status or body answers whatever the credentials are, and no token is issued.
    if (config_.tokenStatus != 200 || !config_.tokenBody.empty()) {
      res.status = config_.tokenStatus;
      res.set_content(config_.tokenBody, "application/json");
      return;
    }
    if (req.get_param_value("grant_type") != "client_credentials" || id != config_.clientID ||
        secret != config_.clientSecret) {
      res.status = 401;
      res.set_content(R"({"error":"access_denied","error_description":"access_denied"})", "application/json");
      return;
    }
    std::string token;
    {
      std::lock_guard<std::mutex> lock(mu_);
      // Numbered by the set's size under the lock, so parallel requests get different tokens: the
      // first is "tok-1", the next "tok-2".
      token = "tok-" + std::to_string(tokens_.size() + 1);
      tokens_.insert(token);
    }
    nlohmann::json body = {{"access_token", token}, {"token_type", "Bearer"}, {"scope", "useraccount"}};
    // A negative lifetime leaves the field out, while 0 is sent as it is.
    if (config_.tokenLifetime >= 0) body["expires_in"] = config_.tokenLifetime;
    res.set_content(body.dump(), "application/json");
  });

  s.Get(kViaProxy + R"(/api/now/processflow/flow/([^/]+))", [this](const httplib::Request& req,
                                                                   httplib::Response& res) {
    if (!authorized(req.get_header_value("Authorization"))) {
      res.status = 401;
      res.set_content(R"({"error":{"message":"User Not Authenticated"},"status":"failure"})", "application/json");
      return;
    }
    std::string body;
    {
      std::lock_guard<std::mutex> lock(mu_);
      // A stored answer wins. Otherwise only a flow created through the Table API is built from
      // the tables, under the lock because that reads them; any other id gets 404. The answer is
      // copied, so the delay below does not hold up other requests.
      auto it = processFlows_.find(req.matches[1]);
      if (it != processFlows_.end()) {
        body = it->second;
      } else if (auto built = writtenFlows_.count(req.matches[1]) > 0 ? SynthesizeProcessFlow(tables_, req.matches[1])
                                                                      : std::nullopt) {
        body = built->dump();
      } else {
        res.status = 404;
        res.set_content(R"({"error":{"message":"Requested URI does not represent any resource"}})", "application/json");
        return;
      }
    }
    // A slow answer; the wait ends early when the server stops.
    const auto until = std::chrono::steady_clock::now() + config_.processFlowDelay;
    while (!stopping_ && std::chrono::steady_clock::now() < until) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    res.set_content(body, "application/json");
  });

  s.Get(kViaProxy + R"(/api/now/table/([^/]+))", [this](const httplib::Request& req, httplib::Response& res) {
    const std::string table = req.matches[1];
    // The order of these checks matters: a redirect needs no credentials, and a request refused
    // with 401 uses up none of the rate limit or the counted faults.
    if (auto r = config_.redirects.find(table); r != config_.redirects.end()) {
      res.set_redirect(r->second, 302);
      return;
    }
    if (!authorized(req.get_header_value("Authorization"))) {
      res.status = 401;
      res.set_content(R"({"error":{"message":"User Not Authenticated"},"status":"failure"})", "application/json");
      return;
    }
    {
      std::lock_guard<std::mutex> lock(mu_);
      // One count for all tables: with a limit of 3, the first three authorized reads get 429,
      // whichever tables they name.
      if (rateLimited_ < config_.rateLimitFirst) {
        ++rateLimited_;
        res.status = 429;
        res.set_content(R"({"error":{"message":"Too many requests"}})", "application/json");
        return;
      }
    }
    // faultStillDue counts as it answers, so it is asked last, only for a table that has a status
    // configured.
    if (auto st = config_.tableStatus.find(table); st != config_.tableStatus.end() && faultStillDue(table)) {
      res.status = st->second;
      res.set_content(config_.tableStatusBody.empty() ? std::string(2000, 'e') : config_.tableStatusBody, "text/plain");
      return;
    }
    for (const auto& [part, status] : config_.queryStatus) {
      if (req.get_param_value("sysparm_query").find(part) != std::string::npos) {
        res.status = status;
        res.set_content(R"({"error":{"message":"Internal error"}})", "application/json");
        return;
      }
    }
    if (config_.hangTables.count(table) > 0) {
      // Sends the 11 bytes that open the result and then nothing. Each later call sleeps up to
      // half a second in steps of 10 ms, so it notices a stop or a departed client soon.
      res.set_chunked_content_provider("application/json", [this](size_t offset, httplib::DataSink& sink) {
        if (offset == 0) sink.write("{\"result\":[", 11);
        for (int i = 0; i < 50 && !stopping_; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return !stopping_.load() && sink.is_writable();
      });
      return;
    }
    if (config_.truncatedTables.count(table) > 0) {
      // Announces 1000 bytes but delivers 11: the second call comes with offset 11 and fails,
      // which cuts the body short.
      res.set_content_provider(1000, "application/json", [](size_t offset, size_t, httplib::DataSink& sink) {
        if (offset > 0) return false;  // drops the connection before the rest
        return sink.write("{\"result\":[", 11);
      });
      return;
    }
    if (auto big = config_.oversizeTables.find(table); big != config_.oversizeTables.end()) {
      const size_t size = big->second;
      // Repeats one shared 64 KiB chunk instead of building the body in memory: 100000 bytes go
      // out as 65536 and then 34464.
      res.set_content_provider(size, "application/json", [](size_t offset, size_t length, httplib::DataSink& sink) {
        static const std::string chunk(1 << 16, 'x');
        (void)offset;
        return sink.write(chunk.data(), std::min(length, chunk.size()));
      });
      return;
    }
    nlohmann::json rows;
    {
      std::lock_guard<std::mutex> lock(mu_);
      auto it = tables_.find(table);
      if (it == tables_.end() && config_.strictColumns && RealColumns(table) != nullptr) {
        // A real instance has the tables of a flow, empty or not.
        it = tables_.emplace(table, nlohmann::json::array()).first;
      }
      if (it == tables_.end()) {
        res.status = 404;
        res.set_content(R"({"error":{"message":"Invalid table )" + table + R"("},"status":"failure"})",
                        "application/json");
        return;
      }
      // Only the rows asked for are copied: a whole table per request would
      // cost more than everything else the fake does for a scope of flows.
      rows = ApplyEncodedQuery(it->second, req.get_param_value("sysparm_query"));
    }
    // Offset comes before limit: of 10 rows, offset 4 and limit 3 leave the fifth to the seventh.
    // An offset past the end is cut to the row count and gives an empty page. A table in
    // ignoreOffsetTables returns its first page each time.
    if (req.has_param("sysparm_offset") && config_.ignoreOffsetTables.count(table) == 0) {
      const size_t offset =
          std::min(rows.size(), static_cast<size_t>(std::stoul(req.get_param_value("sysparm_offset"))));
      rows.erase(rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(offset));
    }
    if (req.has_param("sysparm_limit")) {
      const size_t limit = static_cast<size_t>(std::stoul(req.get_param_value("sysparm_limit")));
      if (rows.size() > limit) rows.erase(rows.begin() + static_cast<std::ptrdiff_t>(limit), rows.end());
    }
    const bool displayAll = req.get_param_value("sysparm_display_value") == "all";
    // From here on the lock is free, as referenceDisplays and written each take it themselves.
    const auto references = referenceDisplays(displayAll);
    nlohmann::json result = nlohmann::json::array();
    for (const auto& r : rows) {
      result.push_back(RenderRow(r, displayAll, written(r) ? references.get() : nullptr));
    }
    // cpp-httplib compresses "application/json" as the client accepts (brotli
    // first, at its slowest setting); the type with its charset, as instances
    // send it, is passed as it is.
    res.set_content(nlohmann::json{{"result", result}}.dump(),
                    config_.compressAnswers ? "application/json" : "application/json;charset=UTF-8");
  });
}

}  // namespace fake
