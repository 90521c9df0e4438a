#include "apply/conflicts.h"

namespace apply {

namespace {

std::string byWhom(const std::string& who) { return who.empty() ? "" : " by " + who; }

bool stampsDiffer(const std::string& recordedOn, const std::string& recordedCount, const std::string& liveOn,
                  const std::string& liveCount) {
  if (!recordedOn.empty() && recordedOn != liveOn) return true;
  return !recordedCount.empty() && recordedCount != liveCount;
}

}  // namespace

std::vector<std::string> Conflicts(const schema::FlowMeta& recorded, const schema::FlowMeta& live) {
  std::vector<std::string> out;
  if (recorded.UpdatedOn.empty()) {
    out.push_back(
        "the definition does not record when the flow was exported, so changes made on the instance since cannot "
        "be told apart from yours");
    return out;
  }
  if (stampsDiffer(recorded.UpdatedOn, recorded.ModCount, live.UpdatedOn, live.ModCount)) {
    out.push_back("the flow record was last updated on " + live.UpdatedOn + byWhom(live.UpdatedBy) +
                  "; the definition was exported from the version of " + recorded.UpdatedOn +
                  byWhom(recorded.UpdatedBy));
  }
  for (const auto& [uiid, step] : recorded.Steps) {
    auto it = live.Steps.find(uiid);
    if (it == live.Steps.end()) {
      // A step recorded without its stamps is one an earlier update of this
      // program removed (its backup keeps it so that it can be put back).
      if (!step.UpdatedOn.empty() || !step.ModCount.empty()) {
        out.push_back("step " + uiid + " (" + step.SysID + ") was removed from the flow");
      }
      continue;
    }
    if (stampsDiffer(step.UpdatedOn, step.ModCount, it->second.UpdatedOn, it->second.ModCount)) {
      out.push_back("step " + uiid + " (" + step.SysID + ") was changed on " + it->second.UpdatedOn);
    }
  }
  for (const auto& [uiid, step] : live.Steps) {
    if (recorded.Steps.count(uiid) == 0) {
      out.push_back("step " + uiid + " (" + step.SysID + ") was added" +
                    (step.UpdatedOn.empty() ? "" : " on " + step.UpdatedOn));
    }
  }
  return out;
}

}  // namespace apply
