#include "apply/flow_diff.h"

#include <algorithm>
#include <map>
#include <set>

#include "apply/layout.h"
#include "schema/flow_def_fields.h"
#include "schema/natural_order.h"
#include "schema/step_type.h"
#include "util/text.h"

namespace apply {

namespace {

// One step of a document with where it sits.
struct Placed {
  const schema::StepDef* step = nullptr;
  std::string path;
  std::string parentKey;   // the matching key of the step it sits in, and the block ("" at the top)
  std::string parentText;  // the same for people: in If "x" then
};

std::string keyOf(const schema::StepDef& s, const std::string& path) {
  if (!s.UUID.empty()) return "uuid:" + s.UUID;
  if (!s.ID.empty()) return "id:" + s.ID;
  return "path:" + path;
}

std::string titleOf(const schema::StepDef& s) {
  std::string t = s.Name.empty() ? s.TypeText : s.Name;
  return util::Quote(t) + " (" + std::string(s.TypeName()) +
         (s.Type == schema::StepType::Action ? ": " + s.TypeText : "") + ")";
}

struct Collector {
  std::vector<Placed>& out;
  void list(const std::vector<schema::StepDef>& steps, const std::string& path, const std::string& parentKey,
            const std::string& parentText) {
    for (size_t i = 0; i < steps.size(); ++i) {
      const std::string at = path + "[" + std::to_string(i) + "]";
      const auto& s = steps[i];
      const std::string key = keyOf(s, at);
      out.push_back({&s, at, parentKey, parentText});
      const std::string inside = "in " + util::Quote(s.Name.empty() ? s.TypeText : s.Name);
      list(s.Then, at + ".then", key + "/then", inside + " then");
      for (size_t j = 0; j < s.ElseIfs.size(); ++j) {
        const std::string block = "/else_if[" + std::to_string(j) + "]";
        list(s.ElseIfs[j].Then, at + ".else_if[" + std::to_string(j) + "].then", key + block,
             inside + " else if " + util::Quote(s.ElseIfs[j].Condition));
      }
      list(s.Else, at + ".else", key + "/else", inside + " else");
      list(s.Do, at + ".do", key + "/do", inside + " do");
      list(s.Catch, at + ".catch", key + "/catch", inside + " catch");
      for (size_t j = 0; j < s.Branches.size(); ++j) {
        list(s.Branches[j], at + ".branches[" + std::to_string(j) + "]", key + "/branch" + std::to_string(j),
             inside + " branch " + std::to_string(j + 1));
      }
    }
  }
};

std::vector<Placed> collect(const schema::FlowDef& def) {
  std::vector<Placed> out;
  Collector{out}.list(def.Steps, "steps", "", "at the top");
  return out;
}

void compare(std::vector<FieldChange>& out, const std::string& field, const std::string& before,
             const std::string& after) {
  if (before != after) out.push_back({field, before, after});
}

void compareInputs(std::vector<FieldChange>& out, const std::string& prefix,
                   const std::map<std::string, schema::InputValue>& before,
                   const std::map<std::string, schema::InputValue>& after) {
  std::set<std::string> keys;
  for (const auto& [k, v] : before) keys.insert(k);
  for (const auto& [k, v] : after) keys.insert(k);
  for (const auto& k : keys) {
    auto b = before.find(k);
    auto a = after.find(k);
    const bool hasB = b != before.end(), hasA = a != after.end();
    // A field map on both sides (or on the only side) is compared field by
    // field, so that one changed field shows as itself.
    const bool mapB = hasB && !b->second.FieldMap.empty(), mapA = hasA && !a->second.FieldMap.empty();
    if ((mapB || !hasB) && (mapA || !hasA)) {
      static const util::SparseMap<std::string, std::string> kNone;
      const auto& fb = hasB ? b->second.FieldMap : kNone;
      const auto& fa = hasA ? a->second.FieldMap : kNone;
      std::set<std::string> fields;
      for (const auto& [f, v] : fb) fields.insert(f);
      for (const auto& [f, v] : fa) fields.insert(f);
      for (const auto& f : fields) {
        auto fbi = fb.find(f);
        auto fai = fa.find(f);
        compare(out, prefix + k + "." + f, fbi == fb.end() ? "" : fbi->second, fai == fa.end() ? "" : fai->second);
      }
      continue;
    }
    compare(out, prefix + k, hasB ? InputText(b->second) : "", hasA ? InputText(a->second) : "");
  }
}

std::string boolText(const std::optional<bool>& b) { return b ? (*b ? "true" : "false") : ""; }

// A variable's fields as text, in document order.
std::vector<std::pair<std::string, std::string>> variableFields(const schema::VariableDef& v) {
  return {{"label", v.Label},
          {"type", v.Type},
          {"mandatory", v.Mandatory ? "true" : ""},
          {"default", v.Default},
          {"reference", v.Reference},
          {"max_length", v.MaxLength != 0 ? std::to_string(v.MaxLength) : ""},
          {"array", v.Array ? "true" : ""},
          {"help", v.Help},
          {"hint", v.Hint}};
}

// A stage's fields as text. A document names a stage's step by its id or by
// its order number, and an export writes either: each reference is shown as
// the step it names in `layout` (its side's), so both forms compare alike.
std::vector<std::pair<std::string, std::string>> stageFields(const schema::StageDef& s, const Layout& layout) {
  std::vector<std::string> refs;
  for (const auto& r : s.Steps) {
    const PlacedStep* placed = nullptr;
    if (!r.ID.empty()) {
      if (auto it = layout.byID.find(r.ID); it != layout.byID.end()) placed = &layout.steps[it->second];
    } else {
      for (const auto& p : layout.steps) {
        if (p.number == r.Index) {
          placed = &p;
          break;
        }
      }
    }
    // Every reference is named alike: the step's title, a block by its path,
    // and one that names nothing says so, never a bare number.
    if (placed != nullptr && placed->step != nullptr) {
      refs.push_back(titleOf(*placed->step));
    } else if (placed != nullptr) {
      refs.push_back(placed->path);
    } else {
      refs.push_back(r.ID.empty() ? "(no step numbered " + std::to_string(r.Index) + ")"
                                  : "(no step with id " + util::Quote(r.ID) + ")");
    }
  }
  return {{"label", s.Label},
          {"steps", util::Join(refs, ", ")},
          {"always_show", s.AlwaysShow.value_or(false) ? "true" : ""}};
}

// Parts kept in a list by a key (variables by name, stages by value): each
// one added, removed or changed field by field.
template <class T, class Fields, class FieldsAfter>
void diffKeyed(FlowDiff& d, const char* part, const std::vector<T>& before, const std::vector<T>& after,
               std::string T::*key, Fields fields, FieldsAfter fieldsAfter) {
  std::map<std::string, const T*> b, a;
  for (const auto& v : before) b[v.*key] = &v;
  for (const auto& v : after) a[v.*key] = &v;
  // `fields` reads the older side, `fieldsAfter` the newer.
  auto listed = [&](ChangeKind kind, const std::string& name, const T& v) {
    PartChange c{kind, part, name, util::Quote(name), {}};
    for (const auto& [f, value] : kind == ChangeKind::Added ? fieldsAfter(v) : fields(v)) {
      if (value.empty()) continue;
      c.fields.push_back(kind == ChangeKind::Added ? FieldChange{f, "", value} : FieldChange{f, value, ""});
    }
    d.changes.push_back(std::move(c));
  };
  for (const auto& [name, v] : b) {
    if (a.count(name) == 0) listed(ChangeKind::Removed, name, *v);
  }
  for (const auto& [name, v] : a) {
    auto it = b.find(name);
    if (it == b.end()) {
      listed(ChangeKind::Added, name, *v);
      continue;
    }
    PartChange c{ChangeKind::Changed, part, name, util::Quote(name), {}};
    const auto old = fields(*it->second), now = fieldsAfter(*v);
    for (size_t i = 0; i < now.size(); ++i) compare(c.fields, now[i].first, old[i].second, now[i].second);
    if (!c.fields.empty()) d.changes.push_back(std::move(c));
  }
}

// Of `steps` (indexes of new steps of one block, in the new order, each
// paired through `partner` with an old step of one block), the longest run
// whose old steps stand in the same order; of runs as long, the one that
// keeps the earliest new steps, so that a step put after another is the one
// that moved.
std::vector<size_t> keptInOrder(const std::vector<size_t>& steps, const std::vector<long>& partner) {
  const size_t n = steps.size();
  std::vector<size_t> longest(n, 1);  // the longest such run starting at k
  for (size_t k = n; k-- > 0;) {
    for (size_t m = k + 1; m < n; ++m) {
      if (partner[steps[m]] > partner[steps[k]]) longest[k] = std::max(longest[k], longest[m] + 1);
    }
  }
  std::vector<size_t> out;
  size_t want = n == 0 ? 0 : *std::max_element(longest.begin(), longest.end());
  long last = -1;
  for (size_t k = 0; k < n && want > 0; ++k) {
    if (longest[k] == want && partner[steps[k]] > last) {
      out.push_back(steps[k]);
      last = partner[steps[k]];
      --want;
    }
  }
  return out;
}

// For every new step, the old step it is (an index into `b`), or -1: by ui
// id (`uuid`), then by id, in document order; each old step is taken once.
// Comparing by content, the steps left over are paired by what they hold.
std::vector<long> matchPartners(const std::vector<Placed>& b, const std::vector<Placed>& a, StepMatching matching) {
  std::map<std::string, size_t> byUUID, byID;
  for (size_t i = 0; i < b.size(); ++i) {
    if (!b[i].step->UUID.empty()) byUUID.emplace(b[i].step->UUID, i);
    if (!b[i].step->ID.empty()) byID.emplace(b[i].step->ID, i);
  }
  std::vector<bool> matched(b.size(), false);
  std::vector<long> partner(a.size(), -1);
  auto pairUp = [&](size_t i, size_t j) {
    matched[j] = true;
    partner[i] = static_cast<long>(j);
  };
  const bool byContent = matching == StepMatching::ByIdentityThenContent;
  for (size_t i = 0; i < a.size(); ++i) {
    const auto& s = *a[i].step;
    if (auto it = byUUID.find(s.UUID); !s.UUID.empty() && it != byUUID.end() && !matched[it->second]) {
      pairUp(i, it->second);
    } else if (auto it2 = byID.find(s.ID); !s.ID.empty() && it2 != byID.end() && !matched[it2->second]) {
      // Comparing by content, two steps whose ui ids differ are two steps,
      // whatever their ids: an export numbers the ids of steps of one name
      // in document order, so they change places when the steps do.
      const auto& old = *b[it2->second].step;
      if (!byContent || s.UUID.empty() || old.UUID.empty()) pairUp(i, it2->second);
    }
  }
  if (!byContent) return partner;
  // The steps left over, in document order: first the same step in every
  // field (a step moved among others of its name), then the same step with
  // other inputs, then a step of the same type at the same path (renamed).
  enum class Pass { SameStep, SameName, SameTypeAtPath };
  for (const Pass pass : {Pass::SameStep, Pass::SameName, Pass::SameTypeAtPath}) {
    for (size_t i = 0; i < a.size(); ++i) {
      if (partner[i] >= 0) continue;
      const auto& s = *a[i].step;
      for (size_t j = 0; j < b.size(); ++j) {
        if (matched[j]) continue;
        const auto& o = *b[j].step;
        const bool sameName = o.Type == s.Type && o.TypeText == s.TypeText && o.Name == s.Name;
        std::vector<FieldChange> inputs;
        if (pass == Pass::SameStep && sameName) compareInputs(inputs, "", o.Inputs, s.Inputs);
        const bool same = pass == Pass::SameStep   ? sameName && inputs.empty()
                          : pass == Pass::SameName ? sameName
                                                   : o.Type == s.Type && b[j].path == a[i].path;
        if (same) {
          pairUp(i, j);
          break;
        }
      }
    }
  }
  return partner;
}

// `_metadata` as one text per leaf, named by its path ("steps.<uuid>.sys_id"),
// from the one list of its members.
std::map<std::string, std::string> metadataLeaves(const schema::FlowMeta& meta) {
  std::map<std::string, std::string> out;
  auto record = [&out](const std::string& prefix, const auto& r) {
    schema::VisitFields(r, [&](const char* name, const auto& value) { out[prefix + name] = value; });
  };
  schema::VisitFields(meta, [&](const char* name, const auto& value) {
    using T = std::decay_t<decltype(value)>;
    if constexpr (std::is_same_v<T, std::string>) {
      out[name] = value;
    } else if constexpr (std::is_same_v<typename T::mapped_type, std::string>) {
      for (const auto& [key, text] : value) out[std::string(name) + "." + key] = text;
    } else {
      for (const auto& [key, r] : value) record(std::string(name) + "." + key + ".", r);
    }
  });
  return out;
}

void diffMetadata(FlowDiff& d, const std::optional<schema::FlowMeta>& before,
                  const std::optional<schema::FlowMeta>& after) {
  if (!before && !after) return;
  const auto b = before ? metadataLeaves(*before) : std::map<std::string, std::string>{};
  const auto a = after ? metadataLeaves(*after) : std::map<std::string, std::string>{};
  PartChange c{!before  ? ChangeKind::Added
               : !after ? ChangeKind::Removed
                        : ChangeKind::Changed,
               "metadata",
               "",
               "_metadata",
               {}};
  std::set<std::string> keys;
  for (const auto& [k, v] : b) keys.insert(k);
  for (const auto& [k, v] : a) keys.insert(k);
  for (const auto& k : keys) {
    auto bi = b.find(k);
    auto ai = a.find(k);
    compare(c.fields, k, bi == b.end() ? "" : bi->second, ai == a.end() ? "" : ai->second);
  }
  if (!c.fields.empty()) d.changes.push_back(std::move(c));
}

}  // namespace

StepPairs MatchSteps(const schema::FlowDef& before, const schema::FlowDef& after) {
  const std::vector<Placed> b = collect(before), a = collect(after);
  const std::vector<long> partner = matchPartners(b, a, StepMatching::ByIdentity);
  StepPairs out;
  for (size_t i = 0; i < a.size(); ++i) {
    if (partner[i] >= 0) out.emplace_back(a[i].step, b[static_cast<size_t>(partner[i])].step);
  }
  return out;
}

std::string InputText(const schema::InputValue& v) {
  if (!v.FieldMap.empty()) {
    // The fields in name order: an encoded query's order means nothing.
    std::vector<std::string> fields;
    for (const auto& [field, value] : v.FieldMap) fields.push_back(field + "=" + value);
    return util::Join(fields, "^");
  }
  if (v.IsComplex && !v.Forms->Script.empty()) return "script: " + v.Forms->Script;
  if (v.IsComplex && (!v.Forms->Display.empty() || !v.Forms->Value.empty()))
    return v.Forms->Value + " (shown as " + util::Quote(v.Forms->Display) + ")";
  if (v.IsComplex && !v.Forms->DateType.empty()) {
    return v.Forms->DateType + " " + std::to_string(v.Forms->Duration) + " " + v.Forms->DurationType +
           (v.Forms->Schedule.empty() ? "" : " on " + v.Forms->Schedule);
  }
  return v.String;
}

int FlowDiff::Count(ChangeKind kind) const {
  int n = 0;
  for (const auto& c : changes) n += c.kind == kind ? 1 : 0;
  return n;
}

namespace {

// The pairing given as pairs of steps, as an index into `b` for every step of `a`.
std::vector<long> partnersFrom(const std::vector<Placed>& b, const std::vector<Placed>& a, const StepPairs& pairs) {
  std::map<const schema::StepDef*, long> indexOf;
  for (size_t j = 0; j < b.size(); ++j) indexOf[b[j].step] = static_cast<long>(j);
  std::map<const schema::StepDef*, long> partnerOf;
  for (const auto& [now, was] : pairs) {
    if (auto it = indexOf.find(was); it != indexOf.end()) partnerOf[now] = it->second;
  }
  std::vector<long> partner(a.size(), -1);
  for (size_t i = 0; i < a.size(); ++i) {
    if (auto it = partnerOf.find(a[i].step); it != partnerOf.end()) partner[i] = it->second;
  }
  return partner;
}

FlowDiff diffFlows(const schema::FlowDef& before, const schema::FlowDef& after, const DiffOptions& options,
                   const StepPairs* pairs) {
  const bool identities = options.identities == Identities::Compare;
  FlowDiff d;
  PartChange header{ChangeKind::Changed, "flow", "", util::Quote(after.Name), {}};
  if (identities) compare(header.fields, "sys_id", before.SysID, after.SysID);
  compare(header.fields, "name", before.Name, after.Name);
  compare(header.fields, "type", before.Type, after.Type);
  compare(header.fields, "description", before.Description, after.Description);
  compare(header.fields, "run_as", before.RunAs, after.RunAs);
  compare(header.fields, "access", before.Access, after.Access);
  compare(header.fields, "priority", before.Priority, after.Priority);
  compare(header.fields, "scope", before.Scope, after.Scope);
  compare(header.fields, "status", before.Status, after.Status);
  compare(header.fields, "active", boolText(before.Active), boolText(after.Active));
  if (!header.fields.empty()) d.changes.push_back(std::move(header));

  if (before.Trigger || after.Trigger) {
    const schema::TriggerDef none;
    const auto& b = before.Trigger ? *before.Trigger : none;
    const auto& a = after.Trigger ? *after.Trigger : none;
    PartChange t{!before.Trigger  ? ChangeKind::Added
                 : !after.Trigger ? ChangeKind::Removed
                                  : ChangeKind::Changed,
                 "trigger",
                 "",
                 util::Quote(a.Type.empty() ? b.Type : a.Type),
                 {}};
    compare(t.fields, "type", b.Type, a.Type);
    compare(t.fields, "table", b.Table, a.Table);
    compare(t.fields, "conditions", b.Conditions, a.Conditions);
    compare(t.fields, "comment", b.Comment, a.Comment);
    if (!t.fields.empty()) d.changes.push_back(std::move(t));
  }
  diffKeyed(d, "input", before.Inputs, after.Inputs, &schema::VariableDef::Name, variableFields, variableFields);
  diffKeyed(d, "output", before.Outputs, after.Outputs, &schema::VariableDef::Name, variableFields, variableFields);
  diffKeyed(d, "variable", before.Variables, after.Variables, &schema::VariableDef::Name, variableFields,
            variableFields);
  if (!before.Stages.empty() || !after.Stages.empty()) {
    // The layouts only number the steps; their minted identities are unused.
    const Layout layoutBefore = LayOut(before, *CountingIds()), layoutAfter = LayOut(after, *CountingIds());
    diffKeyed(
        d, "stage", before.Stages, after.Stages, &schema::StageDef::Value,
        [&](const schema::StageDef& s) { return stageFields(s, layoutBefore); },
        [&](const schema::StageDef& s) { return stageFields(s, layoutAfter); });
  }

  const std::vector<Placed> b = collect(before), a = collect(after);
  const std::vector<long> partner =
      pairs != nullptr ? partnersFrom(b, a, *pairs) : matchPartners(b, a, options.matching);
  std::vector<bool> matched(b.size(), false);
  // Keys of the old side as the new side names them, so that places compare.
  std::map<std::string, std::string> newKeyOfOld;
  for (size_t i = 0; i < a.size(); ++i) {
    if (partner[i] < 0) continue;
    const Placed& old = b[static_cast<size_t>(partner[i])];
    matched[static_cast<size_t>(partner[i])] = true;
    newKeyOfOld[keyOf(*old.step, old.path)] = keyOf(*a[i].step, a[i].path);
  }
  auto translated = [&](const std::string& oldKey) {
    // A parent key is "<step key>/<block>": translate its step part.
    const size_t slash = oldKey.rfind('/');
    const std::string step = slash == std::string::npos ? oldKey : oldKey.substr(0, slash);
    const std::string rest = slash == std::string::npos ? "" : oldKey.substr(slash);
    auto it = newKeyOfOld.find(step);
    return (it == newKeyOfOld.end() ? "old " + step : it->second) + rest;
  };
  // For every step that stays in its block, the step before it that also
  // stays, as an index into the new side (-1: none). Steps added, removed or
  // moved to another block do not count, so only a true reordering shows.
  std::vector<long> oldToNew(b.size(), -1);
  std::vector<bool> stays(a.size(), false);
  for (size_t i = 0; i < a.size(); ++i) {
    if (partner[i] < 0) continue;
    const Placed& old = b[static_cast<size_t>(partner[i])];
    stays[i] = (old.parentKey.empty() ? "" : translated(old.parentKey)) == a[i].parentKey;
    if (stays[i]) oldToNew[static_cast<size_t>(partner[i])] = static_cast<long>(i);
  }
  std::vector<long> previousOld(b.size(), -1), previousNew(a.size(), -1);
  {
    std::map<std::string, long> last;
    for (size_t j = 0; j < b.size(); ++j) {
      if (oldToNew[j] < 0) continue;
      auto it = last.find(b[j].parentKey);
      previousOld[j] = it == last.end() ? -1 : it->second;
      last[b[j].parentKey] = oldToNew[j];
    }
    last.clear();
    for (size_t i = 0; i < a.size(); ++i) {
      if (!stays[i]) continue;
      auto it = last.find(a[i].parentKey);
      previousNew[i] = it == last.end() ? -1 : it->second;
      last[a[i].parentKey] = static_cast<long>(i);
    }
  }
  // Of the steps that stay in their block, those that keep their order among
  // the others: the longest run in the old order, so that a step put
  // elsewhere shows as the one that moved, not its neighbours.
  std::vector<bool> inOrder(a.size(), false);
  {
    std::map<std::string, std::vector<size_t>> byBlock;  // staying steps of each block, in the new order
    for (size_t i = 0; i < a.size(); ++i) {
      if (stays[i]) byBlock[a[i].parentKey].push_back(i);
    }
    for (const auto& [block, steps] : byBlock) {
      for (size_t i : keptInOrder(steps, partner)) inOrder[i] = true;
    }
  }
  const size_t firstStep = d.changes.size();
  for (size_t j = 0; j < b.size(); ++j) {
    if (!matched[j]) d.changes.push_back({ChangeKind::Removed, "step", b[j].path, titleOf(*b[j].step), {}});
  }
  for (size_t i = 0; i < a.size(); ++i) {
    const auto& s = *a[i].step;
    if (partner[i] < 0) {
      d.changes.push_back({ChangeKind::Added, "step", a[i].path, titleOf(s), {}});
      continue;
    }
    const Placed& old = b[static_cast<size_t>(partner[i])];
    const auto& o = *old.step;
    PartChange c{ChangeKind::Changed, "step", a[i].path, titleOf(s), {}};
    if (identities) compare(c.fields, "uuid", o.UUID, s.UUID);
    compare(c.fields, "type", std::string(o.TypeName()) + ": " + o.TypeText,
            std::string(s.TypeName()) + ": " + s.TypeText);
    compare(c.fields, "name", o.Name, s.Name);
    compare(c.fields, "comment", o.Comment, s.Comment);
    compareInputs(c.fields, "inputs.", o.Inputs, s.Inputs);
    if (o.ElseIfs.size() == s.ElseIfs.size()) {
      for (size_t k = 0; k < s.ElseIfs.size(); ++k) {
        const std::string at = "else_if[" + std::to_string(k) + "].";
        compare(c.fields, at + "condition", o.ElseIfs[k].Condition, s.ElseIfs[k].Condition);
        compareInputs(c.fields, at + "inputs.", o.ElseIfs[k].Inputs, s.ElseIfs[k].Inputs);
      }
    } else {
      compare(c.fields, "else_if", std::to_string(o.ElseIfs.size()) + " blocks",
              std::to_string(s.ElseIfs.size()) + " blocks");
    }
    const bool unchangedSoFar = c.fields.empty();
    const std::string oldParent = old.parentKey.empty() ? "" : translated(old.parentKey);
    if (oldParent != a[i].parentKey) {
      c.fields.push_back({"place", old.parentText, a[i].parentText});
    } else if (!inOrder[i]) {
      // Reordered: the matched step before it is another one. Steps added or
      // removed beside it do not count.
      auto after = [&](long k) {
        return k < 0 ? std::string("first") : "after " + titleOf(*a[static_cast<size_t>(k)].step);
      };
      c.fields.push_back({"order", after(previousOld[static_cast<size_t>(partner[i])]), after(previousNew[i])});
    }
    if (unchangedSoFar && !c.fields.empty()) c.kind = ChangeKind::Moved;
    if (!c.fields.empty()) d.changes.push_back(std::move(c));
  }
  // The steps in path order, a removed step before what now stands at its path.
  std::stable_sort(d.changes.begin() + static_cast<long>(firstStep), d.changes.end(),
                   [](const PartChange& x, const PartChange& y) {
                     if (x.path != y.path) return schema::NaturalLess(x.path, y.path);
                     return x.kind == ChangeKind::Removed && y.kind != ChangeKind::Removed;
                   });
  if (identities) diffMetadata(d, before.Metadata, after.Metadata);
  return d;
}

}  // namespace

FlowDiff DiffFlows(const schema::FlowDef& before, const schema::FlowDef& after, const DiffOptions& options) {
  return diffFlows(before, after, options, nullptr);
}

FlowDiff DiffPairedFlows(const schema::FlowDef& before, const schema::FlowDef& after, const StepPairs& pairs) {
  return diffFlows(before, after, DiffOptions{}, &pairs);
}

}  // namespace apply
