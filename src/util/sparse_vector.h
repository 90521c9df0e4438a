#pragma once

#include <cstddef>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

namespace util {

// A list that takes one pointer while it is empty, for record fields that are
// empty in most records (the nested step lists of a step). Reads as a
// `const std::vector&`; filled, iterated and compared like one.
template <class T>
class SparseVector {
 public:
  using Vector = std::vector<T>;
  using value_type = T;
  using size_type = std::size_t;
  using iterator = typename Vector::iterator;
  using const_iterator = typename Vector::const_iterator;

  SparseVector() = default;
  SparseVector(const Vector& v) { assign(Vector(v)); }                     // NOLINT: implicit like std::vector
  SparseVector(Vector&& v) { assign(std::move(v)); }                       // NOLINT
  SparseVector(std::initializer_list<T> items) { assign(Vector(items)); }  // NOLINT
  SparseVector(const SparseVector& other) { assign(Vector(other.vec())); }
  SparseVector(SparseVector&&) noexcept = default;
  SparseVector& operator=(const SparseVector& other) {
    if (this != &other) assign(Vector(other.vec()));
    return *this;
  }
  SparseVector& operator=(SparseVector&&) noexcept = default;
  ~SparseVector() = default;

  const Vector& vec() const { return v_ ? *v_ : emptyVector(); }
  operator const Vector&() const { return vec(); }  // NOLINT: reads as the list it holds
  // The list to change, made first while there is none.
  Vector& edit() {
    if (!v_) v_ = std::make_unique<Vector>();
    return *v_;
  }

  bool empty() const { return !v_ || v_->empty(); }
  size_type size() const { return v_ ? v_->size() : 0; }
  const_iterator begin() const { return vec().begin(); }
  const_iterator end() const { return vec().end(); }
  iterator begin() { return v_ ? v_->begin() : iterator(); }
  iterator end() { return v_ ? v_->end() : iterator(); }
  const T& operator[](size_type i) const { return (*v_)[i]; }
  T& operator[](size_type i) { return (*v_)[i]; }
  const T& front() const { return v_->front(); }
  T& front() { return v_->front(); }
  const T& back() const { return v_->back(); }
  T& back() { return v_->back(); }
  void push_back(const T& item) { edit().push_back(item); }
  void push_back(T&& item) { edit().push_back(std::move(item)); }
  template <class... Args>
  T& emplace_back(Args&&... args) {
    return edit().emplace_back(std::forward<Args>(args)...);
  }
  void clear() { v_.reset(); }

  friend bool operator==(const SparseVector& a, const SparseVector& b) { return a.vec() == b.vec(); }
  friend bool operator==(const SparseVector& a, const Vector& b) { return a.vec() == b; }

 private:
  static const Vector& emptyVector() {
    static const Vector empty;
    return empty;
  }
  void assign(Vector&& v) { v_ = v.empty() ? nullptr : std::make_unique<Vector>(std::move(v)); }

  std::unique_ptr<Vector> v_;  // null while empty
};

}  // namespace util
