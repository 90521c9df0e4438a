/*
 * Decides from change stamps whether a flow on the instance is still what the definition was
 * exported from, and words each difference as a line. Recorded and live metadata are compared both
 * ways: recorded against live finds removals and changes, live against recorded finds additions.
 * Records without stamps cannot be compared like this; their sys_ids are gathered in a set, which
 * is then matched against a plan's calls to find the writes that would touch them.
 */
#include "apply/conflicts.h"

#include <algorithm>
#include <map>

#include "util/text.h"

namespace apply {

namespace {

// Each part brings its own leading space, so the result can follow a sentence directly and is
// empty when neither value is known.
std::string whenAndWho(const std::string& on, const std::string& by) {
  std::string out;
  if (!on.empty()) out += " on " + on;
  if (!by.empty()) out += " by " + by;
  return out;
}

// A blank recorded stamp has no say, while a blank live one differs from a recorded value. With
// only a count recorded, "5" against "6" differs whatever the times are; with both recorded values
// blank the answer is false.
bool stampsDiffer(const std::string& recordedOn, const std::string& recordedCount, const std::string& liveOn,
                  const std::string& liveCount) {
  if (!recordedOn.empty() && recordedOn != liveOn) return true;
  return !recordedCount.empty() && recordedCount != liveCount;
}

// The records of the flow other than the flow and its steps, by sys_id: how
// messages name them.
std::map<std::string, std::string> otherRecords(const schema::FlowMeta& meta) {
  // A later assignment for the same sys_id replaces the earlier name. The stamps come last,
  // through try_emplace, since they also cover records already named here and must not rename
  // those.
  std::map<std::string, std::string> out;
  if (!meta.TriggerSysID.empty()) out[meta.TriggerSysID] = "the trigger";
  auto named = [&out](const char* noun, const std::map<std::string, std::string>& byName) {
    for (const auto& [name, id] : byName) out[id] = std::string(noun) + " " + util::Quote(name);
  };
  named("input", meta.Inputs);
  named("output", meta.Outputs);
  named("variable", meta.Variables);
  named("stage", meta.Stages);
  for (const auto& [key, block] : meta.Containers) {
    if (!block.SysID.empty()) out[block.SysID] = block.Kind + " block " + block.UIID;
  }
  // The stamps of no other record are kept: the rest are input records.
  for (const auto& [id, stamp] : meta.Records) out.try_emplace(id, "an input record");
  return out;
}

// An unlisted id gives an empty stamp, so callers need no separate test for a missing one.
schema::RecordStamp stampOf(const schema::FlowMeta& meta, const std::string& id) {
  auto it = meta.Records.find(id);
  return it == meta.Records.end() ? schema::RecordStamp{} : it->second;
}

void compareOthers(const schema::FlowMeta& recorded, const schema::FlowMeta& live, std::vector<std::string>& out) {
  const auto was = otherRecords(recorded);
  auto now = otherRecords(live);
  // A definition exported before input records were stamped lists none.
  if (std::none_of(was.begin(), was.end(), [](const auto& r) { return r.second == "an input record"; })) {
    std::erase_if(now, [](const auto& r) { return r.second == "an input record"; });
  }
  for (const auto& [id, what] : was) {
    if (now.count(id) == 0) {
      out.push_back(what + " (" + id + ") was removed from the flow");
      continue;
    }
    const auto r = stampOf(recorded, id);
    const auto l = stampOf(live, id);
    // A record without a recorded stamp is not reported as changed here; Unstamped lists it
    // instead.
    if (!r.empty() && stampsDiffer(r.UpdatedOn, r.ModCount, l.UpdatedOn, l.ModCount)) {
      out.push_back(what + " (" + id + ") was changed" + whenAndWho(l.UpdatedOn, l.UpdatedBy));
    }
  }
  for (const auto& [id, what] : now) {
    if (was.count(id) == 0) {
      const auto l = stampOf(live, id);
      out.push_back(what + " (" + id + ") was added" + whenAndWho(l.UpdatedOn, l.UpdatedBy));
    }
  }
}

}  // namespace

std::vector<std::string> Conflicts(const schema::FlowMeta& recorded, const schema::FlowMeta& live) {
  std::vector<std::string> out;
  // Without the flow's own time the comparison stops at one line, so the list is not empty and the
  // caller still sees a conflict. Past this point recorded.UpdatedOn is set, and the message below
  // prints it.
  if (recorded.UpdatedOn.empty()) {
    out.push_back(
        "the definition does not record when the flow was exported, so changes made on the instance since cannot "
        "be told apart from yours");
    return out;
  }
  if (stampsDiffer(recorded.UpdatedOn, recorded.ModCount, live.UpdatedOn, live.ModCount)) {
    out.push_back("the flow record was last updated" + whenAndWho(live.UpdatedOn, live.UpdatedBy) +
                  "; the definition was exported from the version of " + recorded.UpdatedOn +
                  (recorded.UpdatedBy.empty() ? "" : " by " + recorded.UpdatedBy));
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
    // Steps are paired by uiid, the map key, and not by sys_id.
    if (stampsDiffer(step.UpdatedOn, step.ModCount, it->second.UpdatedOn, it->second.ModCount)) {
      out.push_back("step " + uiid + " (" + step.SysID + ") was changed" +
                    whenAndWho(it->second.UpdatedOn, it->second.UpdatedBy));
    }
  }
  for (const auto& [uiid, step] : live.Steps) {
    if (recorded.Steps.count(uiid) == 0) {
      out.push_back("step " + uiid + " (" + step.SysID + ") was added" + whenAndWho(step.UpdatedOn, step.UpdatedBy));
    }
  }
  compareOthers(recorded, live, out);
  return out;
}

std::set<std::string> Unstamped(const schema::FlowMeta& recorded) {
  std::set<std::string> out;
  for (const auto& [uiid, step] : recorded.Steps) {
    // Both stamps must be blank: a single one is enough for stampsDiffer to notice a change.
    if (step.UpdatedOn.empty() && step.ModCount.empty()) out.insert(step.SysID);
  }
  for (const auto& [id, what] : otherRecords(recorded)) {
    if (stampOf(recorded, id).empty()) out.insert(id);
  }
  return out;
}

std::vector<std::string> UnstampedWrites(const Plan& plan, const std::set<std::string>& unstamped) {
  std::vector<std::string> out;
  for (const auto& c : plan.calls) {
    // An insert has no earlier content to overwrite, so just changes and deletions of listed
    // records are named.
    if (c.method == Method::Post || unstamped.count(c.sysID) == 0) continue;
    const std::string what = c.path.empty() ? c.title : c.path;
    out.push_back(what + " (" + c.table + " " + c.sysID +
                  "): the definition records no change stamps for it, and its content on the instance is not what "
                  "the definition says, so a change made there since the export cannot be told apart from yours");
  }
  return out;
}

}  // namespace apply
