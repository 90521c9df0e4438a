/*
 * Walks a step tree depth first, calling fn on parents before children.
 */
#include "model/step_walk.h"

namespace model {

void ForEachStep(std::vector<StepPtr>& steps, const std::function<void(Step&)>& fn) {
  for (auto& s : steps) {
    fn(*s);
    ForEachStep(s->Children, fn);
  }
}

}  // namespace model
