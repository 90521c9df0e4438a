#include "apply/update_plan.h"

#include <algorithm>
#include <set>

#include <nlohmann/json.hpp>

#include "apply/encode_flow.h"
#include "apply/flow_diff.h"
#include "apply/stored_values.h"
#include "schema/flow_def_reader.h"
#include "model/step_id.h"
#include "model/values.h"
#include "util/sys_id.h"
#include "util/text.h"

namespace apply {

namespace {

constexpr std::string_view kLevel = "\xe2\x9e\x9b";      // ➛
constexpr std::string_view kOpenPill = "\xe2\x80\xb9";   // ‹
constexpr std::string_view kClosePill = "\xe2\x80\xba";  // ›

// The fields of a record that the instance keeps for itself: never sent back.
bool isSystemField(const std::string& name) {
  return name == "sys_created_on" || name == "sys_created_by" || name == "sys_updated_on" || name == "sys_updated_by" ||
         name == "sys_mod_count" || name == "sys_tags";
}

bool isValuesField(const std::string& name) { return name == "values" || name == "subflow_inputs"; }

bool tableMatches(const std::string& recordType, StepTable table) {
  switch (table) {
    case StepTable::Action: return recordType == "action";
    case StepTable::Subflow: return recordType == "subflow";
    case StepTable::FlowLogic: return recordType == "flowLogic";
  }
  return false;
}

// The number in the last "[n]" of a path: which else-if or branch a block is.
std::string lastIndex(const std::string& path) {
  const size_t open = path.rfind('[');
  const size_t close = path.rfind(']');
  if (open == std::string::npos || close == std::string::npos || close < open) return "0";
  return path.substr(open + 1, close - open - 1);
}

// The key export files a block's identities under: its If, Try or Parallel's
// ui id and its place there.
std::string containerKey(const PlacedStep& p) {
  switch (p.block) {
    case Block::ElseIf: return p.connectedTo + ":else_if:" + lastIndex(p.path);
    case Block::Else: return p.connectedTo + ":else";
    case Block::Catch: return p.connectedTo + ":catch";
    case Block::Branch: return p.parentUIID + ":branch:" + lastIndex(p.path);
    case Block::Step: break;
  }
  return "";
}

KnownRecords knownRecords(const schema::FlowDef& current) {
  KnownRecords k;
  k.flow = current.SysID;
  if (current.Metadata) {
    k.trigger = current.Metadata->TriggerSysID;
    k.inputs = current.Metadata->Inputs;
    k.outputs = current.Metadata->Outputs;
    k.variables = current.Metadata->Variables;
    k.stages = current.Metadata->Stages;
  }
  return k;
}

// A stored values field as its JSON text; empty for none.
util::Result<std::string> storedJSON(const std::string& stored) {
  if (stored.empty()) return std::string();
  return model::InflateStoredValues(stored);
}

util::Result<StoredEntries> entriesOf(const std::string& stored) {
  auto json = storedJSON(stored);
  if (!json) return json.error();
  return ReadStoredEntries(*json);
}

std::map<std::string, std::string> fieldMap(const Call& c) {
  std::map<std::string, std::string> m;
  for (const auto& f : c.fields) m[f.name] = f.value;
  return m;
}

// The inputs and the condition a placed record's stored values hold.
struct ValuesSource {
  const schema::StepInputs* inputs = nullptr;
  std::string condition;
};

ValuesSource sourceOf(const PlacedStep& p) {
  if (p.elseIf != nullptr) return {&p.elseIf->Inputs, p.elseIf->Condition};
  if (p.block != Block::Step || p.step == nullptr) return {};
  return {&p.step->Inputs, p.type == schema::StepType::If ? TypeValue(*p.step) : std::string()};
}

// Which entries of a step record's stored values the edit may change: those
// of the inputs whose value differs between the two sides, as the review
// compares them, or every entry when the step now runs something else.
struct ChangedInputs {
  bool all = false;
  std::map<std::string, ValueForm> names;  // stored entry name -> how its value reads
};

ChangedInputs changedInputs(const PlacedStep* before, const PlacedStep* after) {
  ChangedInputs out;
  if (before == nullptr || after == nullptr || before->block != after->block) {
    out.all = true;
    return out;
  }
  if (after->step != nullptr && before->step != nullptr && after->table != StepTable::FlowLogic &&
      TypeValue(*after->step) != TypeValue(*before->step)) {
    out.all = true;
    return out;
  }
  const ValuesSource b = sourceOf(*before), a = sourceOf(*after);
  static const schema::StepInputs kNone;
  const auto& bi = b.inputs ? *b.inputs : kNone;
  const auto& ai = a.inputs ? *a.inputs : kNone;
  std::set<std::string> keys;
  for (const auto& [k, v] : bi) keys.insert(k);
  for (const auto& [k, v] : ai) keys.insert(k);
  for (const auto& k : keys) {
    auto was = bi.find(k);
    auto now = ai.find(k);
    const std::string wasText = was == bi.end() ? "" : InputText(was->second);
    const std::string nowText = now == ai.end() ? "" : InputText(now->second);
    if (wasText == nowText) continue;
    const bool fieldMap = now != ai.end() && !now->second.FieldMap.empty();
    out.names[StoredInputName(*after, k)] = fieldMap ? ValueForm::FieldTemplate : ValueForm::Text;
  }
  if (b.condition != a.condition) {
    out.names["condition"] = ValueForm::Text;
    out.names["condition_name"] = ValueForm::Text;
  }
  return out;
}

// What of an entry an edit changes: its name and each member the two
// encodings differ in, so that the stored entry keeps every other member as
// the instance holds it (its id, parameter, children). The displayValue
// follows the new value. Either text as it is when not a JSON object.
std::string changedMembers(const std::string& before, const std::string& after) {
  const auto was = nlohmann::ordered_json::parse(before, nullptr, false);
  const auto now = nlohmann::ordered_json::parse(after, nullptr, false);
  if (!was.is_object() || !now.is_object() || !now.contains("name")) return after;
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  out["name"] = now["name"];
  for (auto it = now.begin(); it != now.end(); ++it) {
    if (it.key() == "name" || it.key() == "displayValue") continue;
    if (!was.contains(it.key()) || was[it.key()] != it.value()) out[it.key()] = it.value();
  }
  return out.dump();
}

// The entries that change between two encodings of one step's values, kept
// to those of inputs the edit changed.
util::Result<std::vector<EntryChange>> entryChanges(const std::string& before, const std::string& after,
                                                    const ChangedInputs& changed) {
  auto b = entriesOf(before);
  if (!b) return b.error();
  auto a = entriesOf(after);
  if (!a) return a.error();
  std::vector<EntryChange> out;
  auto wanted = [&](const std::string& name) { return changed.all || changed.names.count(name) != 0; };
  auto formOf = [&](const std::string& name) {
    auto it = changed.names.find(name);
    return it == changed.names.end() ? ValueForm::Text : it->second;
  };
  for (const auto& [key, json] : *a) {
    auto it = b->find(key);
    if ((it == b->end() || it->second != json) && wanted(key.second)) {
      out.push_back(
          {key.first, key.second, it == b->end() ? json : changedMembers(it->second, json), formOf(key.second)});
    }
  }
  for (const auto& [key, json] : *b) {
    if (a->count(key) == 0 && wanted(key.second)) out.push_back({key.first, key.second, std::nullopt, ValueForm::Text});
  }
  return out;
}

// The part of the review a call writes (an index into its changes), found by
// the part's kind and its path there; Call::kFollows for none.
int changeOf(const FlowDiff& diff, const Call& c, const PlacedStep* placed) {
  const auto fields = fieldMap(c);
  auto field = [&fields](const char* name) {
    auto it = fields.find(name);
    return it == fields.end() ? std::string() : it->second;
  };
  std::string part, path;
  switch (c.kind) {
    case RecordKind::Flow: part = "flow"; break;
    case RecordKind::Trigger: part = "trigger"; break;
    // A value record is part of the step whose input it holds, or else of
    // the trigger (its table and condition).
    case RecordKind::Value:
      part = c.path.empty() ? "trigger" : "step";
      path = c.path;
      break;
    case RecordKind::Input: part = "input", path = field("element"); break;
    case RecordKind::Output: part = "output", path = field("element"); break;
    case RecordKind::Variable: part = "variable", path = field("element"); break;
    case RecordKind::Stage: part = "stage", path = field("value"); break;
    case RecordKind::Step:
      part = "step";
      // A block's record (an Else If, an Else, a branch) is part of its step.
      path = placed == nullptr || placed->block == Block::Step ? c.path : c.path.substr(0, c.path.rfind('.'));
      break;
  }
  for (size_t i = 0; i < diff.changes.size(); ++i) {
    if (diff.changes[i].part == part && diff.changes[i].path == path) return static_cast<int>(i);
  }
  return Call::kFollows;
}

std::map<std::string, const PlacedStep*> placedBySysID(const Layout& layout) {
  std::map<std::string, const PlacedStep*> out;
  for (const auto& p : layout.steps) out[p.sysID] = &p;
  return out;
}

const PlacedStep* placedAt(const std::map<std::string, const PlacedStep*>& placed, const std::string& sysID) {
  auto it = placed.find(sysID);
  return it == placed.end() ? nullptr : it->second;
}

// The record that owns a record of the flow: the flow for steps, triggers and
// stages, the model for variables.
std::string ownerOf(const sn::RawRecord& rec) {
  for (const char* field : {"flow", "model_id"}) {
    if (auto it = rec.find(field); it != rec.end()) return it->second;
  }
  return "";
}

std::string fieldOf(const sn::RawRecord& rec, const std::string& name) {
  auto it = rec.find(name);
  return it == rec.end() ? std::string() : it->second;
}

std::string describe(const Call& c) {
  std::string what = c.path.empty() ? c.title : c.path + " " + c.title;
  return what + " (" + c.table + " " + c.sysID + ")";
}

// The fields a step's changed values are written to. An action step may hold
// its values twice, in `values` and in `action_inputs` (read when `values` is
// empty): the one it holds is written, or both when both hold the same, so
// that they never disagree; when they already disagree, which one the
// instance runs with cannot be told, and the edit is refused.
util::Result<std::vector<std::string>> valuesFields(const Call& c, const sn::RawRecord& rec, const std::string& field) {
  if (field != "values") return std::vector<std::string>{field};
  const std::string values = fieldOf(rec, "values"), inputs = fieldOf(rec, "action_inputs");
  if (inputs.empty()) return std::vector<std::string>{"values"};
  if (values.empty()) return std::vector<std::string>{"action_inputs"};
  auto a = storedJSON(values);
  auto b = storedJSON(inputs);
  if (a && b && *a == *b) return std::vector<std::string>{"values", "action_inputs"};
  return util::Error(describe(c) +
                     ": its values and its action_inputs hold different inputs, so which of them the instance runs "
                     "with cannot be told, and changing one would leave them disagreeing. Make this change in Flow "
                     "Designer.");
}

std::string beforeLevel(const std::string& label) {
  const size_t at = label.find(kLevel);
  return at == std::string::npos ? label : label.substr(0, at);
}

// The instance's label cache with the pills the edited document needs: new
// ones added, and a step's pills renumbered ("3 - Look Up Record➛...") when
// the step moved. Pills the instance labels are otherwise kept as they are.
// Returns the text unchanged when nothing is added or renumbered.
std::string mergeLabelCache(const std::string& stored, const std::string& needed) {
  // Ordered, so that the pills kept are written back member for member as they were.
  auto have = nlohmann::ordered_json::parse(stored.empty() ? "[]" : stored, nullptr, false);
  const auto want = nlohmann::ordered_json::parse(needed.empty() ? "[]" : needed, nullptr, false);
  if (!have.is_array() || !want.is_array()) return stored;
  bool changed = false;
  for (const auto& w : want) {
    if (!w.is_object() || !w.contains("name") || !w["name"].is_string()) continue;
    const std::string name = w["name"].get<std::string>();
    auto it = std::find_if(have.begin(), have.end(), [&name](const nlohmann::ordered_json& h) {
      return h.is_object() && h.contains("name") && h["name"].is_string() && h["name"].get<std::string>() == name;
    });
    if (it == have.end()) {
      have.push_back(w);
      changed = true;
      continue;
    }
    // The trigger record's pill names the trigger's table, which may change;
    // a pill the instance keeps without a reference is left so.
    if (w.contains("reference") && w["reference"].is_string() && it->contains("reference") &&
        it->value("reference", "") != w["reference"]) {
      (*it)["reference"] = w["reference"];
      changed = true;
    }
    if (model::MatchStepID(name) == 0 || !it->contains("label") || !(*it)["label"].is_string()) continue;
    const std::string label = (*it)["label"].get<std::string>();
    const std::string step = beforeLevel(w.value("label", std::string()));
    if (!step.empty() && beforeLevel(label) != step) {
      (*it)["label"] = step + label.substr(beforeLevel(label).size());
      changed = true;
    }
  }
  return changed ? have.dump() : stored;
}

std::string restoreText(const std::string& text, const std::map<std::string, std::string>& displayToName) {
  if (text.find(kOpenPill) == std::string::npos) return text;
  std::string out;
  size_t i = 0;
  while (i < text.size()) {
    const size_t open = text.find(kOpenPill, i);
    if (open == std::string::npos) break;
    const size_t close = text.find(kClosePill, open + kOpenPill.size());
    if (close == std::string::npos) break;
    const std::string display = text.substr(open, close + kClosePill.size() - open);
    out.append(text, i, open - i);
    if (auto it = displayToName.find(display); it != displayToName.end()) {
      out += "{{" + it->second + "}}";
    } else {
      out += display;
    }
    i = close + kClosePill.size();
  }
  out.append(text, i, std::string::npos);
  return out;
}

void restoreInputs(schema::StepInputs& inputs, const std::map<std::string, std::string>& displayToName) {
  for (auto& [name, v] : inputs) {
    if (!v.IsComplex) v.String = restoreText(v.String, displayToName);
  }
}

void restoreSteps(std::vector<schema::StepDef>& steps, const std::map<std::string, std::string>& displayToName) {
  for (auto& s : steps) {
    restoreInputs(s.Inputs, displayToName);
    for (auto& e : s.ElseIfs.edit()) {
      restoreInputs(e.Inputs, displayToName);
      e.Condition = restoreText(e.Condition, displayToName);
      restoreSteps(e.Then, displayToName);
    }
    for (auto* list : {&s.Then, &s.Else, &s.Do, &s.Catch}) restoreSteps(list->edit(), displayToName);
    for (auto& b : s.Branches.edit()) restoreSteps(b, displayToName);
  }
}

}  // namespace

util::Result<Layout> LayOutOnRecords(const schema::FlowDef& doc, const schema::FlowMeta& live, IdSource& ids) {
  const schema::FlowMeta* recorded = doc.Metadata ? &*doc.Metadata : nullptr;
  Layout layout = LayOut(doc, ids);
  std::map<std::string, std::string> moved;  // minted ui id -> the record's
  std::set<std::string> taken;
  for (auto& p : layout.steps) {
    // Parents and the blocks continued are placed first, so are moved already.
    if (auto it = moved.find(p.parentUIID); it != moved.end()) p.parentUIID = it->second;
    if (auto it = moved.find(p.connectedTo); it != moved.end()) p.connectedTo = it->second;
    if (p.parentUIID.empty()) p.parentUIID = live.TopLevelTryUIID;
    std::string sysID, uiid;
    if (p.step != nullptr && !p.step->UUID.empty()) {
      const schema::StepMeta* meta = nullptr;
      if (auto it = live.Steps.find(p.step->UUID); it != live.Steps.end()) meta = &it->second;
      // A step the flow no longer has but the document records (one an
      // update removed, in its backup) is put back under its own identity.
      if (meta == nullptr && recorded != nullptr) {
        // The file's own sys_id is a new record's address: only a real one is taken.
        auto it = recorded->Steps.find(p.step->UUID);
        if (it != recorded->Steps.end() && util::IsSysID(it->second.SysID)) meta = &it->second;
      }
      if (meta == nullptr) {
        return util::Error(p.path + " (line " + std::to_string(p.pos.line) + "): uuid " + p.step->UUID +
                           " names no step of the flow on the instance; remove the uuid to add it as a new step");
      }
      if (tableMatches(meta->Type, p.table)) {
        sysID = meta->SysID;
        uiid = p.step->UUID;
      }
    } else if (p.block != Block::Step) {
      if (auto it = live.Containers.find(containerKey(p)); it != live.Containers.end()) {
        sysID = it->second.SysID;
        uiid = it->second.UIID;
      }
    }
    if (!sysID.empty() && !uiid.empty() && taken.insert(sysID).second) {
      moved[p.uiid] = uiid;
      p.sysID = sysID;
      p.uiid = uiid;
    }
    if (p.step != nullptr && !p.step->UUID.empty()) layout.newUIIDs[p.step->UUID] = p.uiid;
  }
  return layout;
}

PairedUpdate PairUpdate(const schema::FlowDef& current, const schema::FlowDef& edited) {
  PairedUpdate out;
  auto read = schema::Parse(schema::Write(current));
  out.before = read ? std::move(*read) : current;
  out.after = edited;
  const StepPairs pairs = MatchSteps(out.before, out.after);
  // A step paired by its id takes the record of the step it was paired with.
  for (const auto& [now, was] : pairs) {
    if (now->UUID != was->UUID) const_cast<schema::StepDef*>(now)->UUID = was->UUID;  // a step of out.after
  }
  out.diff = DiffPairedFlows(out.before, out.after, pairs);
  return out;
}

namespace {

// A trigger's table or condition is changed in the value record the trigger
// keeps it in; a trigger with none for it (one made before they were kept
// so) cannot be given one soundly, so such an edit is refused.
util::Status triggerInputsWritable(const schema::FlowDef& current, const schema::FlowDef& edited,
                                   const ResolvedNames& names) {
  if (!current.Trigger || !edited.Trigger || names.triggerInputs.empty()) return {};
  const std::pair<const char*, bool> inputs[] = {
      {"table", current.Trigger->Table != edited.Trigger->Table},
      {"condition", current.Trigger->Conditions != edited.Trigger->Conditions},
  };
  for (const auto& [input, changed] : inputs) {
    auto it = names.triggerInputs.find(input);
    if (!changed || (it != names.triggerInputs.end() && !it->second.record.empty())) continue;
    return util::Error(std::string("the trigger's ") + input +
                       " cannot be changed by an update: the trigger on the instance keeps it in no value record "
                       "of its own. Change it in Flow Designer.");
  }
  return {};
}

}  // namespace

util::Result<UpdatePlan> EncodeUpdate(const PairedUpdate& paired, const ResolvedNames& names, IdSource& ids,
                                      const std::map<std::string, std::string>& displayToName) {
  if (!paired.before.Metadata) return util::Error("the flow on the instance has no identities to update");
  schema::FlowDef current = paired.before, edited = paired.after;
  RestorePills(current, displayToName);
  RestorePills(edited, displayToName);
  if (auto st = triggerInputsWritable(current, edited, names); !st) return st.error();
  const KnownRecords known = knownRecords(current);
  auto beforeLayout = LayOutOnRecords(current, *current.Metadata, ids);
  if (!beforeLayout) return beforeLayout.error();
  auto afterLayout = LayOutOnRecords(edited, *current.Metadata, ids);
  if (!afterLayout) return afterLayout.error();
  auto before = EncodeFlow(current, *beforeLayout, names, ids, &known);
  if (!before) return before.error().Wrap("the flow on the instance");
  auto after = EncodeFlow(edited, *afterLayout, names, ids, &known);
  if (!after) return after.error();
  const auto placedBefore = placedBySysID(*beforeLayout), placedAfter = placedBySysID(*afterLayout);

  UpdatePlan out;
  out.plan.flowSysID = after->flowSysID;
  out.plan.flowName = edited.Name;
  for (const auto& note : after->notes) {
    // A draft is all an update writes; the status is never sent.
    if (note.kind != NoteKind::DraftOnly) out.plan.notes.push_back(note);
  }
  std::map<std::pair<std::string, std::string>, const Call*> old;
  for (const auto& c : before->calls) old[{c.table, c.sysID}] = &c;
  std::set<std::pair<std::string, std::string>> kept;
  for (const auto& c : after->calls) {
    const PlacedStep* now = placedAt(placedAfter, c.sysID);
    auto it = old.find({c.table, c.sysID});
    if (it == old.end()) {
      out.plan.calls.push_back(c);
      out.plan.calls.back().change = changeOf(paired.diff, c, now);
      continue;
    }
    kept.insert(it->first);
    const PlacedStep* was = placedAt(placedBefore, c.sysID);
    const auto prior = fieldMap(*it->second);
    const auto fields = fieldMap(c);
    Call patch = c;
    patch.method = Method::Patch;
    patch.fields.clear();
    ValuesEdit edit;
    for (const auto& f : c.fields) {
      if (f.name == "sys_id" || f.name == "label_cache") continue;
      auto w = prior.find(f.name);
      const std::string priorValue = w == prior.end() ? std::string() : w->second;
      if (priorValue == f.value) continue;
      if (isValuesField(f.name)) {
        auto entries = entryChanges(priorValue, f.value, changedInputs(was, now));
        if (!entries) return entries.error().Wrap(describe(c) + ": " + f.name);
        if (entries->empty()) continue;
        edit.entries = std::move(*entries);
        edit.field = f.name;
      }
      patch.fields.push_back(f);
    }
    for (const auto& [name, value] : prior) {
      // A field the edited document leaves empty is emptied.
      if (fields.count(name) == 0 && name != "label_cache" && !value.empty()) patch.fields.push_back({name, ""});
    }
    if (c.kind == RecordKind::Flow) out.labelCache = fields.count("label_cache") ? fields.at("label_cache") : "";
    if (patch.fields.empty() && c.kind != RecordKind::Flow) continue;
    patch.change = changeOf(paired.diff, c, now);
    if (!edit.field.empty()) {
      edit.call = out.plan.calls.size();
      out.values.push_back(std::move(edit));
    }
    out.plan.calls.push_back(std::move(patch));
  }
  for (const auto& c : before->calls) {
    if (kept.count({c.table, c.sysID}) != 0) continue;
    Call del;
    del.method = Method::Delete;
    del.kind = c.kind;
    del.table = c.table;
    del.sysID = c.sysID;
    del.title = c.title;
    del.place = c.place;
    del.path = c.path;
    del.change = changeOf(paired.diff, c, placedAt(placedBefore, c.sysID));
    out.plan.calls.push_back(std::move(del));
  }
  return out;
}

std::map<std::string, std::vector<std::string>> RecordsToRead(const UpdatePlan& update) {
  std::map<std::string, std::vector<std::string>> out;
  for (const auto& c : update.plan.calls) {
    if (c.method != Method::Post) out[c.table].push_back(c.sysID);
  }
  return out;
}

util::Result<Plan> CompleteUpdate(UpdatePlan update, const std::map<std::string, sn::RawRecord>& records) {
  Plan& plan = update.plan;
  for (auto& c : plan.calls) {
    if (c.method == Method::Post) continue;
    auto it = records.find(c.sysID);
    if (it == records.end()) {
      return util::Error(describe(c) +
                         " is no longer on the instance. Export the flow again and make the change there.");
    }
    if (c.kind != RecordKind::Flow) {
      const std::string owner = ownerOf(it->second);
      if (!owner.empty() && owner != plan.flowSysID) {
        return util::Error(describe(c) + " belongs to " + owner +
                           ", the flow's published snapshot, not to the flow itself; --update never changes a "
                           "snapshot's records. Make this change in Flow Designer.");
      }
    }
  }
  for (const auto& edit : update.values) {
    Call& c = plan.calls[edit.call];
    const sn::RawRecord& rec = records.at(c.sysID);
    auto targets = valuesFields(c, rec, edit.field);
    if (!targets) return targets.error();
    auto stored = storedJSON(fieldOf(rec, targets->front()));
    if (!stored) {
      return stored.error().Wrap(describe(c) + ": its stored " + targets->front() +
                                 " cannot be read, so changing them could lose what they hold");
    }
    auto merged = MergeStoredEntries(*stored, edit.entries);
    if (!merged) {
      return merged.error().Wrap(describe(c) + ": its stored " + targets->front() +
                                 " cannot be read, so changing them could lose what they hold");
    }
    std::erase_if(c.fields, [&edit](const Field& f) { return f.name == edit.field; });
    // The values as the instance holds them already: nothing to send.
    if (*merged == *stored) continue;
    const std::string encoded = EncodeStoredValues(*merged);
    for (const auto& e : edit.entries) c.entries.push_back(e.name);
    for (const auto& name : *targets) c.fields.push_back({name, encoded});
  }
  for (auto& c : plan.calls) {
    if (c.kind != RecordKind::Flow || c.method != Method::Patch) continue;
    const std::string stored = fieldOf(records.at(c.sysID), "label_cache");
    const std::string merged = mergeLabelCache(stored, update.labelCache);
    if (merged != stored) c.fields.push_back({"label_cache", merged});
  }
  std::erase_if(plan.calls, [](const Call& c) { return c.method == Method::Patch && c.fields.empty(); });
  for (auto& c : plan.calls) {
    if (c.method == Method::Post) continue;
    const sn::RawRecord& rec = records.at(c.sysID);
    c.undoFields.clear();
    if (c.method == Method::Delete) {
      for (const auto& [name, value] : rec) {
        if (!isSystemField(name)) c.undoFields.push_back({name, value});
      }
      continue;
    }
    for (const auto& f : c.fields) c.undoFields.push_back({f.name, fieldOf(rec, f.name)});
  }
  return std::move(plan);
}

void RestorePills(schema::FlowDef& doc, const std::map<std::string, std::string>& displayToName) {
  if (displayToName.empty()) return;
  restoreSteps(doc.Steps, displayToName);
}

}  // namespace apply
