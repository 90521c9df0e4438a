/*
 * Open addressing with linear probing: Insert and Contains both rely on slotOf, which finds an id
 * or the free slot where it belongs.
 */
#include "schema/id_set.h"

#include <algorithm>
#include <functional>

namespace schema {

namespace {

// Slots for `n` ids at most three quarters full, a power of two.
size_t slotsFor(size_t n) {
  // 12 ids fit in 16 slots (48 < 48 fails); 13 need 32.
  size_t slots = 16;
  while (slots * 3 < n * 4) slots *= 2;
  return slots;
}

}  // namespace

IdSet::IdSet(size_t expected) : slots_(slotsFor(expected)) {}

size_t IdSet::slotOf(std::string_view id) const {
  // The mask works only because the table size is a power of two.
  const size_t mask = slots_.size() - 1;
  const size_t hash = std::hash<std::string_view>{}(id);
  size_t i = hash & mask;
  while (!slots_[i].empty() && slots_[i] != id) i = (i + 1) & mask;
  return i;
}

bool IdSet::Insert(std::string_view id) {
  // Growing comes first, since it moves slots; the quarter left free also ends slotOf's probing.
  if ((size_ + 1) * 4 > slots_.size() * 3) grow();
  const size_t i = slotOf(id);
  if (!slots_[i].empty()) return false;
  slots_[i] = id;
  ++size_;
  return true;
}

bool IdSet::Contains(std::string_view id) const { return !id.empty() && !slots_[slotOf(id)].empty(); }

std::vector<std::string_view> IdSet::Sorted() const {
  std::vector<std::string_view> out;
  out.reserve(size_);
  for (const auto& id : slots_) {
    if (!id.empty()) out.push_back(id);
  }
  std::sort(out.begin(), out.end());
  return out;
}

void IdSet::grow() {
  std::vector<std::string_view> old(slots_.size() * 2);
  // Swapped before the loop, because slotOf must probe the larger table.
  old.swap(slots_);
  for (const auto& id : old) {
    if (!id.empty()) slots_[slotOf(id)] = id;
  }
}

}  // namespace schema
