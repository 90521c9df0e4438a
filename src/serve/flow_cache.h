#pragma once

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "model/flow.h"
#include "serve/clock.h"
#include "serve/in_flight.h"
#include "util/error.h"

namespace serve {

// One session's recent answers, kept for a short time so that a page that
// shows a flow in several views, or pages back and forth in a list, asks the
// instance once. Safe to use from several requests at once.
class FlowCache {
 public:
  static constexpr std::chrono::seconds kFreshFor{30};
  static constexpr size_t kMaxFlows = 8;
  static constexpr size_t kMaxLists = 32;

  explicit FlowCache(Clock now) : now_(std::move(now)) {}

  using FlowResult = util::Result<std::shared_ptr<const model::Flow>>;
  // The flow built for `key` (its sys_id and what was fetched): the cached
  // one while fresh, else what `fetch` gives, which is kept when it is a
  // flow. Requests for a key being fetched wait for that fetch and share its
  // outcome, so a page that asks for two views at once fetches the flow once.
  FlowResult FlowOrFetch(const std::string& key, const std::function<FlowResult()>& fetch);
  // The list answer for `key` (its query), while fresh.
  std::optional<std::string> List(const std::string& key);
  void PutList(const std::string& key, std::string body);
  // Forgets the flow `sysID` in every form it was fetched in: after the
  // instance refused a plan or an update made against it, the next review
  // starts from the flow as it is now.
  void Forget(const std::string& sysID);
  // Forgets everything: after a write, no answer from before it is shown.
  void Clear();

 private:
  template <class T>
  struct Entry {
    std::chrono::steady_clock::time_point at;
    T value;
  };
  template <class T>
  std::optional<T> get(std::map<std::string, Entry<T>>& m, const std::string& key);
  template <class T>
  void put(std::map<std::string, Entry<T>>& m, size_t cap, const std::string& key, T value);

  Clock now_;
  std::mutex mu_;
  std::map<std::string, Entry<std::shared_ptr<const model::Flow>>> flows_;
  InFlight<FlowResult> fetching_;
  std::map<std::string, Entry<std::string>> lists_;
};

}  // namespace serve
