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

namespace httplib {
class Server;
}

namespace fake {

// A local stand-in for a ServiceNow instance: the Table API subset the client
// sends (with "sysparm_limit" and "sysparm_offset" paging), the processflow
// endpoint and the OAuth2 token endpoint, over HTTP or TLS, with added latency
// and injected faults. It also answers requests addressed to it as an HTTP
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
  void ResetCounters();

 private:
  void install();
  bool authorized(const std::string& header);

  Config config_;
  RequestObserver observer_;
  std::unique_ptr<httplib::Server> server_;
  std::thread thread_;
  int port_ = 0;
  std::atomic<bool> stopping_{false};

  mutable std::mutex mu_;
  std::map<std::string, nlohmann::json> tables_;
  std::map<std::string, std::string> processFlows_;
  std::set<std::string> tokens_;
  std::vector<LoggedRequest> log_;
  std::set<std::pair<std::string, int>> connections_;
  size_t tokenRequests_ = 0;
  int rateLimited_ = 0;
  std::atomic<int> inFlight_{0};
  std::atomic<int> peak_{0};
};

// Filters rows by an encoded query ("a=b^ORc=d", "sys_idINx,y", "^ORDERBYorder").
nlohmann::json ApplyEncodedQuery(const nlohmann::json& rows, const std::string& query);

}  // namespace fake
