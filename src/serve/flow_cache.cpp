/*
 * Keeps flows and list answers in two maps under one mutex, stamped with the time they were
 * stored. Lookups drop an entry that has gone stale, and storing evicts the oldest beyond a cap.
 * FlowOrFetch runs the fetch without holding that mutex, so a slow instance does not hold up other
 * lookups.
 */
#include "serve/flow_cache.h"

#include <algorithm>

namespace serve {

template <class T>
std::optional<T> FlowCache::get(std::map<std::string, Entry<T>>& m, const std::string& key) {
  std::lock_guard<std::mutex> lock(mu_);
  auto it = m.find(key);
  if (it == m.end()) return std::nullopt;
  // An entry exactly 30 s old is already stale.
  if (now_() - it->second.at >= kFreshFor) {
    m.erase(it);
    return std::nullopt;
  }
  return it->second.value;
}

template <class T>
void FlowCache::put(std::map<std::string, Entry<T>>& m, size_t cap, const std::string& key, T value) {
  std::lock_guard<std::mutex> lock(mu_);
  m[key] = Entry<T>{now_(), std::move(value)};
  // The oldest answer makes room: a session holds a few flows, not an instance.
  while (m.size() > cap) {
    auto oldest =
        std::min_element(m.begin(), m.end(), [](const auto& a, const auto& b) { return a.second.at < b.second.at; });
    m.erase(oldest);
  }
}

FlowCache::FlowResult FlowCache::FlowOrFetch(const std::string& key, const std::function<FlowResult()>& fetch) {
  if (auto cached = get(flows_, key)) return *cached;
  return fetching_.Share(key, [&] {
    FlowResult result = fetch();
    // Errors are not kept, so a later request tries again.
    if (result) put(flows_, kMaxFlows, key, *result);
    return result;
  });
}

std::optional<std::string> FlowCache::List(const std::string& key) { return get(lists_, key); }

void FlowCache::PutList(const std::string& key, std::string body) { put(lists_, kMaxLists, key, std::move(body)); }

void FlowCache::Forget(const std::string& sysID) {
  std::lock_guard<std::mutex> lock(mu_);
  // Matches by prefix, as one flow may be stored both under its plain sys_id and with a suffix
  // such as +inputs.
  std::erase_if(flows_, [&](const auto& kv) { return kv.first.rfind(sysID, 0) == 0; });
}

void FlowCache::Clear() {
  std::lock_guard<std::mutex> lock(mu_);
  flows_.clear();
  lists_.clear();
}

}  // namespace serve
