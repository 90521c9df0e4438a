/*
 * Numbers the steps of a converted document in depth-first document order and records which number
 * belongs to which step id. One counter is shared by reference through the whole recursion, so
 * numbering continues across nested lists instead of restarting in each.
 */
#include "convert/order_map.h"

namespace convert {

namespace {
void walkOrderToID(const std::vector<schema::StepDef>& steps, OrderToID& map, int64_t& counter);
}  // namespace

OrderToID buildOrderToIDMap(const std::vector<schema::StepDef>& steps) {
  OrderToID map;
  int64_t counter = 0;
  walkOrderToID(steps, map, counter);
  return map;
}

namespace {

void walkOrderToID(const std::vector<schema::StepDef>& steps, OrderToID& map, int64_t& counter) {
  for (const auto& s : steps) {
    ++counter;
    // The number is used up even without an id; otherwise every later step would shift.
    if (!s.ID.empty()) map[counter] = s.ID;
    switch (schema::TypeInfo(s.Type).blocks) {
      case schema::StepBlocks::IfElse:
        walkOrderToID(s.Then, map, counter);
        // An If with one then step, one Else If and an Else, each holding one step, is counted so:
        // If 1, then step 2, Else If 3, its step 4, Else 5, its step 6. Numbers 3 and 5 get no map
        // entry.
        for (const auto& e : s.ElseIfs) {
          ++counter;
          walkOrderToID(e.Then, map, counter);
        }
        if (!s.Else.empty()) {
          ++counter;
          walkOrderToID(s.Else, map, counter);
        }
        break;
      case schema::StepBlocks::TryCatch:
        walkOrderToID(s.Do, map, counter);
        if (!s.Catch.empty()) {
          ++counter;
          walkOrderToID(s.Catch, map, counter);
        }
        break;
      case schema::StepBlocks::Loop: walkOrderToID(s.Do, map, counter); break;
      case schema::StepBlocks::Branches:
        for (const auto& branch : s.Branches) {
          // Unlike an Else or Catch, a branch takes its number even when it is empty.
          ++counter;
          walkOrderToID(branch, map, counter);
        }
        break;
      case schema::StepBlocks::None: break;
    }
  }
}

}  // namespace

}  // namespace convert
