#pragma once

#include <algorithm>
#include <initializer_list>
#include <stdexcept>
#include <tuple>
#include <utility>
#include <vector>

namespace util {

// A map kept as one sorted array of its entries, for the small maps a large
// document holds tens of thousands of (a step's inputs): one allocation for
// all entries instead of a tree node each, which takes about a third less
// memory. Reads and iterates like std::map, in key order; an insert moves
// the entries after it, which a map of a few entries does not notice.
template <typename K, typename V>
class FlatMap {
 public:
  using key_type = K;
  using mapped_type = V;
  using value_type = std::pair<K, V>;
  using iterator = typename std::vector<value_type>::iterator;
  using const_iterator = typename std::vector<value_type>::const_iterator;
  using size_type = size_t;

  FlatMap() = default;
  FlatMap(std::initializer_list<value_type> entries) {
    for (const auto& e : entries) insert_or_assign(e.first, e.second);
  }

  iterator begin() { return entries_.begin(); }
  iterator end() { return entries_.end(); }
  const_iterator begin() const { return entries_.begin(); }
  const_iterator end() const { return entries_.end(); }
  const_iterator cbegin() const { return entries_.begin(); }
  const_iterator cend() const { return entries_.end(); }
  size_t size() const { return entries_.size(); }
  bool empty() const { return entries_.empty(); }
  void clear() { entries_.clear(); }

  template <typename Key>
  iterator lower_bound(const Key& k) {
    return std::lower_bound(entries_.begin(), entries_.end(), k, less{});
  }
  template <typename Key>
  const_iterator lower_bound(const Key& k) const {
    return std::lower_bound(entries_.begin(), entries_.end(), k, less{});
  }
  template <typename Key>
  iterator find(const Key& k) {
    auto it = lower_bound(k);
    return it != entries_.end() && !(k < it->first) ? it : entries_.end();
  }
  template <typename Key>
  const_iterator find(const Key& k) const {
    auto it = lower_bound(k);
    return it != entries_.end() && !(k < it->first) ? it : entries_.end();
  }
  template <typename Key>
  size_t count(const Key& k) const {
    return find(k) != end() ? 1 : 0;
  }
  template <typename Key>
  bool contains(const Key& k) const {
    return find(k) != end();
  }
  template <typename Key>
  V& at(const Key& k) {
    auto it = find(k);
    if (it == end()) throw std::out_of_range("FlatMap::at");
    return it->second;
  }
  template <typename Key>
  const V& at(const Key& k) const {
    auto it = find(k);
    if (it == end()) throw std::out_of_range("FlatMap::at");
    return it->second;
  }
  V& operator[](const K& k) { return try_emplace(k).first->second; }

  template <typename... Args>
  std::pair<iterator, bool> try_emplace(const K& k, Args&&... args) {
    auto it = lower_bound(k);
    if (it != entries_.end() && !(k < it->first)) return {it, false};
    it = entries_.emplace(it, std::piecewise_construct, std::forward_as_tuple(k),
                          std::forward_as_tuple(std::forward<Args>(args)...));
    return {it, true};
  }
  template <typename KeyArg, typename ValueArg>
  std::pair<iterator, bool> emplace(KeyArg&& k, ValueArg&& v) {
    K key(std::forward<KeyArg>(k));
    auto it = lower_bound(key);
    if (it != entries_.end() && !(key < it->first)) return {it, false};
    return {entries_.emplace(it, std::move(key), std::forward<ValueArg>(v)), true};
  }
  std::pair<iterator, bool> insert(value_type entry) {
    return emplace(std::move(entry.first), std::move(entry.second));
  }
  template <typename ValueArg>
  std::pair<iterator, bool> insert_or_assign(const K& k, ValueArg&& v) {
    // Entries are mostly added in key order: the end is the likely place.
    if (entries_.empty() || entries_.back().first < k) {
      entries_.emplace_back(k, std::forward<ValueArg>(v));
      return {entries_.end() - 1, true};
    }
    auto it = lower_bound(k);
    if (it != entries_.end() && !(k < it->first)) {
      it->second = std::forward<ValueArg>(v);
      return {it, false};
    }
    return {entries_.emplace(it, k, std::forward<ValueArg>(v)), true};
  }
  // As std::map's: the hint is not needed to find the place.
  template <typename ValueArg>
  iterator insert_or_assign(const_iterator /*hint*/, const K& k, ValueArg&& v) {
    return insert_or_assign(k, std::forward<ValueArg>(v)).first;
  }

  iterator erase(iterator it) { return entries_.erase(it); }
  iterator erase(const_iterator it) { return entries_.erase(it); }
  template <typename Key>
  size_t erase(const Key& k) {
    auto it = find(k);
    if (it == end()) return 0;
    entries_.erase(it);
    return 1;
  }

  // Gives back the room kept for more entries, once a map is complete.
  void shrink_to_fit() { entries_.shrink_to_fit(); }

  friend bool operator==(const FlatMap& a, const FlatMap& b) { return a.entries_ == b.entries_; }

 private:
  struct less {
    template <typename Key>
    bool operator()(const value_type& e, const Key& k) const {
      return e.first < k;
    }
  };
  std::vector<value_type> entries_;
};

}  // namespace util
