#pragma once

#include <cstddef>
#include <string_view>
#include <vector>

namespace schema {

// A set of step ids as views of a document's own strings, held in one open
// table: a large document has tens of thousands of ids, and a node for each
// (std::unordered_set) takes about twice the memory. Ids are never empty.
class IdSet {
 public:
  // Room for `expected` ids without growing.
  explicit IdSet(size_t expected = 0);

  // Adds `id`; false when it was there already.
  bool Insert(std::string_view id);
  bool Contains(std::string_view id) const;
  // The ids in byte order.
  std::vector<std::string_view> Sorted() const;

 private:
  size_t slotOf(std::string_view id) const;
  void grow();

  std::vector<std::string_view> slots_;  // an empty view marks a free slot
  size_t size_ = 0;
};

}  // namespace schema
