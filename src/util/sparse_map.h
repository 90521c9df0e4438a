#pragma once

#include <cstddef>
#include <initializer_list>
#include <map>
#include <memory>
#include <utility>

namespace util {

// A map that takes one pointer while it is empty, for record fields that are
// empty in most records (the field map of an input value). Reads as a
// `const std::map&`; filled, iterated and compared like one.
template <class K, class V>
class SparseMap {
 public:
  using Map = std::map<K, V>;
  using key_type = K;
  using mapped_type = V;
  using value_type = typename Map::value_type;
  using size_type = typename Map::size_type;
  using iterator = typename Map::iterator;
  using const_iterator = typename Map::const_iterator;

  SparseMap() = default;
  SparseMap(const Map& m) { assign(Map(m)); }                                 // NOLINT: implicit like std::map
  SparseMap(Map&& m) { assign(std::move(m)); }                                // NOLINT
  SparseMap(std::initializer_list<value_type> items) { assign(Map(items)); }  // NOLINT
  SparseMap(const SparseMap& other) { assign(Map(other.map())); }
  SparseMap(SparseMap&&) noexcept = default;
  SparseMap& operator=(const SparseMap& other) {
    if (this != &other) assign(Map(other.map()));
    return *this;
  }
  SparseMap& operator=(SparseMap&&) noexcept = default;
  ~SparseMap() = default;

  const Map& map() const { return map_ ? *map_ : emptyMap(); }
  operator const Map&() const { return map(); }  // NOLINT: reads as the map it holds
  // The map to change, made first while there is none.
  Map& edit() {
    if (!map_) map_ = std::make_unique<Map>();
    return *map_;
  }

  bool empty() const { return !map_ || map_->empty(); }
  size_type size() const { return map_ ? map_->size() : 0; }
  const_iterator begin() const { return map().begin(); }
  const_iterator end() const { return map().end(); }
  iterator begin() { return edit().begin(); }
  iterator end() { return edit().end(); }
  const_iterator find(const K& k) const { return map().find(k); }
  size_type count(const K& k) const { return map().count(k); }
  const V& at(const K& k) const { return map().at(k); }
  V& at(const K& k) { return edit().at(k); }
  V& operator[](const K& k) { return edit()[k]; }
  bool contains(const K& k) const { return map().count(k) > 0; }
  std::pair<iterator, bool> insert(const value_type& item) { return edit().insert(item); }
  template <class... Args>
  std::pair<iterator, bool> emplace(Args&&... args) {
    return edit().emplace(std::forward<Args>(args)...);
  }
  size_type erase(const K& k) { return map_ ? map_->erase(k) : 0; }
  void clear() { map_.reset(); }

  friend bool operator==(const SparseMap& a, const SparseMap& b) { return a.map() == b.map(); }
  friend bool operator==(const SparseMap& a, const Map& b) { return a.map() == b; }

 private:
  static const Map& emptyMap() {
    static const Map empty;
    return empty;
  }
  void assign(Map&& m) { map_ = m.empty() ? nullptr : std::make_unique<Map>(std::move(m)); }

  std::unique_ptr<Map> map_;  // null while empty
};

}  // namespace util
