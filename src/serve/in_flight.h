#pragma once

#include <exception>
#include <functional>
#include <future>
#include <map>
#include <mutex>
#include <string>

namespace serve {

// Work that several requests may ask for at once under one key: the first
// runs it, those that ask while it runs wait for it and share its outcome.
// Nothing is kept once it ends. Safe to use from several requests at once.
template <class T>
class InFlight {
 public:
  T Share(const std::string& key, const std::function<T()>& work) {
    std::promise<T> promise;
    {
      std::unique_lock<std::mutex> lock(mu_);
      if (auto it = running_.find(key); it != running_.end()) {
        std::shared_future<T> pending = it->second;
        lock.unlock();  // the wait must not hold up other keys
        return pending.get();
      }
      running_.emplace(key, promise.get_future().share());
    }
    try {
      T result = work();
      finish(key);
      promise.set_value(result);
      return result;
    } catch (...) {
      finish(key);
      promise.set_exception(std::current_exception());
      throw;
    }
  }

 private:
  void finish(const std::string& key) {
    std::lock_guard<std::mutex> lock(mu_);
    running_.erase(key);
  }

  std::mutex mu_;
  std::map<std::string, std::shared_future<T>> running_;
};

}  // namespace serve
