#pragma once

#include <set>
#include <string>
#include <string_view>

#include "model/flow.h"

namespace convert {

// The text a step's id is made from: its name, or a word for its kind when
// the step is unnamed.
std::string stepNameSeed(const model::Step& step);

// Hands out ids that are unique across one exported document.
class IdNamer {
 public:
  // A new id made from `seed`, with "_2", "_3"... added when it was taken.
  std::string take(std::string_view seed);

 private:
  std::set<std::string> given_;
};

}  // namespace convert
