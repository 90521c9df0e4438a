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
    if (!s.ID.empty()) map[counter] = s.ID;
    const std::string type = s.StepType();
    if (type == "if") {
      walkOrderToID(s.Then, map, counter);
      for (const auto& e : s.ElseIfs) {
        ++counter;
        walkOrderToID(e.Then, map, counter);
      }
      if (!s.Else.empty()) {
        ++counter;
        walkOrderToID(s.Else, map, counter);
      }
    } else if (type == "try") {
      walkOrderToID(s.Do, map, counter);
      if (!s.Catch.empty()) {
        ++counter;
        walkOrderToID(s.Catch, map, counter);
      }
    } else if (type == "for_each" || type == "do_until") {
      walkOrderToID(s.Do, map, counter);
    } else if (type == "parallel") {
      for (const auto& branch : s.Branches) {
        ++counter;
        walkOrderToID(branch, map, counter);
      }
    }
  }
}

}  // namespace

}  // namespace convert
