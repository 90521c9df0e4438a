#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "fake_config.h"
#include "rows.h"

namespace httplib {
class Server;
struct Request;
struct Response;
}  // namespace httplib

namespace fake {

// A local stand-in for a ServiceNow instance: the Table API subset the client
// sends (reads with "sysparm_limit" and "sysparm_offset" paging, single
// records, and writes: POST, PATCH, PUT, DELETE), the processflow endpoint
// (from a file, or for a flow created through the Table API built from the
// tables: processflow_synth.h) and the
// OAuth2 token endpoint, over HTTP or TLS, with added latency and injected
// faults. It also answers requests addressed to it as an HTTP
// proxy, so any host name can stand for it. Test and demo use only.
class FakeInstance {
 public:
  explicit FakeInstance(Config config);
  ~FakeInstance();
  FakeInstance(const FakeInstance&) = delete;
  FakeInstance& operator=(const FakeInstance&) = delete;

  // Loads the data, binds and serves on a background thread; false on failure.
  bool Start(std::string* error = nullptr);
  void Stop();

  int Port() const { return port_; }
  std::string BaseURL() const;

  // Replaces a table's rows or a flow's processflow answer while serving.
  void SetTable(const std::string& table, nlohmann::json rows);
  void SetProcessFlow(const std::string& sysID, std::string body);
  Config& MutableConfig() { return config_; }
  // Set before Start.
  void OnRequest(RequestObserver observer) { observer_ = std::move(observer); }

  size_t RequestCount() const;
  size_t ConnectionCount() const;
  size_t TokenRequestCount() const;
  int PeakConcurrency() const { return peak_.load(); }
  std::vector<LoggedRequest> Requests() const;
  // Table requests only, in arrival order.
  std::vector<LoggedRequest> TableRequests(const std::string& table) const;
  // The requests that may modify something (every method but GET, except
  // the token endpoint's POST), in arrival order, with their bodies.
  std::vector<LoggedRequest> Writes() const;
  // A copy of every table as it is now (table -> rows).
  std::map<std::string, nlohmann::json> Tables() const;
  // Changes a record as another user would through the Table API: the
  // fields set, its sys_mod_count one up, sys_updated_on now and
  // sys_updated_by `by`. False when the table has no such record.
  bool EditRecord(const std::string& table, const std::string& sysID, const std::map<std::string, std::string>& fields,
                  const std::string& by = "colleague");
  // Adds a record as another user would: the same stamps, sys_mod_count 0.
  void AddRecord(const std::string& table, nlohmann::json row, const std::string& by = "colleague");
  // Forgets the requests so far and starts counting writes (for the write
  // faults of the configuration) from one again.
  void ResetCounters();

 private:
  void install();
  void installWrites();  // table_writes.cpp
  void answerRow(const httplib::Request& req, httplib::Response& res, int status, const nlohmann::json& row) const;
  bool authorized(const std::string& header);
  // Whether the table's configured status answers this request (counting it).
  bool faultStillDue(const std::string& table);
  // The reference display index when an answer shows display values of written rows.
  std::unique_ptr<ReferenceDisplays> referenceDisplays(bool displayAll) const;
  bool written(const nlohmann::json& row) const;
  // Fills in the body of the request being served and reports it to the observer.
  void logWriteBody(const std::string& body);

  Config config_;
  RequestObserver observer_;
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  int port_ = 0;
  std::atomic<bool> stopping_{false};

  mutable std::mutex mu_;
  std::map<std::string, nlohmann::json> tables_;
  std::map<std::string, std::string> processFlows_;
  // Flows created through the Table API: their processflow answer is built
  // from the tables; the data files' flows keep the answer they have.
  std::set<std::string> writtenFlows_;
  // Rows inserted through the Table API (sys_ids): their bare fields that
  // hold a record's sys_id show that record, as references do.
  std::set<std::string> writtenRows_;
  std::set<std::string> tokens_;
  std::vector<LoggedRequest> log_;
  std::set<std::pair<std::string, int>> connections_;
  size_t tokenRequests_ = 0;
  int rateLimited_ = 0;
  std::map<std::string, int> tableFaults_;  // table -> requests answered with its tableStatus so far
  int writes_ = 0;                          // Table API writes so far, for the write faults
  std::atomic<int> inFlight_{0};
  std::atomic<int> peak_{0};
};

}  // namespace fake
