#pragma once

#include <memory>

namespace util {

// A record that takes one pointer while it is not set, for a group of fields
// that most records leave empty (the rarer forms of an input value). Reads
// through `->` as the record, or as a default one while none is set; changed
// through edit(), which makes it first. Copied and compared by value.
template <class T>
class SparseRecord {
 public:
  SparseRecord() = default;
  SparseRecord(const SparseRecord& other) : record_(other.record_ ? std::make_unique<T>(*other.record_) : nullptr) {}
  SparseRecord(SparseRecord&&) noexcept = default;
  SparseRecord& operator=(const SparseRecord& other) {
    if (this != &other) record_ = other.record_ ? std::make_unique<T>(*other.record_) : nullptr;
    return *this;
  }
  SparseRecord& operator=(SparseRecord&&) noexcept = default;
  ~SparseRecord() = default;

  const T& get() const { return record_ ? *record_ : empty(); }
  const T* operator->() const { return &get(); }
  // The record to change, made first while there is none.
  T& edit() {
    if (!record_) record_ = std::make_unique<T>();
    return *record_;
  }
  // Whether a record was made (it may still hold only defaults).
  bool set() const { return record_ != nullptr; }

  friend bool operator==(const SparseRecord& a, const SparseRecord& b) { return a.get() == b.get(); }

 private:
  static const T& empty() {
    static const T record{};
    return record;
  }

  std::unique_ptr<T> record_;  // null while not set
};

}  // namespace util
