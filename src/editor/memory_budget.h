#pragma once

#include <cstddef>
#include <map>
#include <mutex>
#include <string>
#include <utility>

namespace editor {

// Bounds the memory that request bodies and the work on them hold at once:
// in total, and in the number of large requests one client has in progress.
// Each request holds its share from the moment its head is read until its
// answer is written. Safe to use from several threads.
class MemoryBudget {
 public:
  struct Limits {
    size_t totalBytes = 256u << 20;
    size_t perClient = 2;           // large requests one client has at once
    size_t largeBody = 256u << 10;  // smaller bodies count towards the total only
    size_t workFactor = 8;          // what checking a document holds, per byte of it
  };
  explicit MemoryBudget(Limits limits) : limits_(limits) {}

  enum class Verdict { Granted, ServerBusy, ClientBusy };

  // A request's share, given back when it is destroyed.
  class Share {
   public:
    Share() = default;
    Share(Share&& o) noexcept { *this = std::move(o); }
    Share& operator=(Share&& o) noexcept;
    Share(const Share&) = delete;
    Share& operator=(const Share&) = delete;
    ~Share() { Release(); }
    void Release();

   private:
    friend class MemoryBudget;
    MemoryBudget* budget_ = nullptr;
    std::string client_;
    size_t bytes_ = 0;
    bool large_ = false;
  };

  // Takes the share of a request of `bodyBytes` from `client` into `into`.
  Verdict Take(const std::string& client, size_t bodyBytes, Share& into);
  // What is held now, in bytes.
  size_t InUse();

 private:
  void give(const std::string& client, size_t bytes, bool large);

  Limits limits_;
  std::mutex mu_;
  size_t inUse_ = 0;
  size_t peakSinceIdle_ = 0;
  std::map<std::string, size_t> largeByClient_;
};

}  // namespace editor
