#include "apply/update_plan.h"

#include <algorithm>
#include <set>

#include <nlohmann/json.hpp>

#include "apply/encode_flow.h"
#include "apply/flow_diff.h"
#include "apply/stored_values.h"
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

// The entries of stored values, by member and name, as JSON text.
using Entries = std::map<std::pair<std::string, std::string>, std::string>;

// The member an action's list of entries is read under.
constexpr const char* kEntryList = "\x01entries";

util::Result<nlohmann::json> valuesDocument(const std::string& stored) {
  if (stored.empty()) return nlohmann::json::object();
  auto text = model::InflateStoredValues(stored);
  if (!text) return text.error();
  auto doc = nlohmann::json::parse(*text, nullptr, false);
  // An action keeps one list of entries, read here as the list "inputs".
  if (doc.is_array()) return nlohmann::json{{kEntryList, std::move(doc)}};
  if (!doc.is_object()) return util::Error("the stored values are not a JSON object");
  return doc;
}

Entries entriesOf(const nlohmann::json& doc) {
  Entries out;
  for (auto it = doc.begin(); it != doc.end(); ++it) {
    if (!it.value().is_array()) continue;
    for (const auto& e : it.value()) {
      if (e.is_object() && e.contains("name") && e["name"].is_string()) {
        out[{it.key(), e["name"].get<std::string>()}] = e.dump();
      }
    }
  }
  return out;
}

// What changes between two encodings of one step's values.
util::Result<ValuesEdit> valuesEdit(const std::string& before, const std::string& after) {
  auto b = valuesDocument(before);
  if (!b) return b.error();
  auto a = valuesDocument(after);
  if (!a) return a.error();
  const Entries old = entriesOf(*b), now = entriesOf(*a);
  ValuesEdit edit;
  for (const auto& [key, json] : now) {
    auto it = old.find(key);
    if (it == old.end() || it->second != json) edit.entries[key] = json;
  }
  for (const auto& [key, json] : old) {
    if (now.count(key) == 0) edit.entries[key] = std::nullopt;
  }
  return edit;
}

std::map<std::string, std::string> fieldMap(const Call& c) {
  std::map<std::string, std::string> m;
  for (const auto& f : c.fields) m[f.name] = f.value;
  return m;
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

// The instance's stored values with the document's changes put in: every
// entry the document did not change stays as the instance has it.
util::Result<std::string> mergeValues(const std::string& stored, const ValuesEdit& edit) {
  auto doc = valuesDocument(stored);
  if (!doc) return doc.error();
  const bool list = doc->contains(kEntryList);
  for (const auto& [key, entry] : edit.entries) {
    // An action's entries go where the instance keeps them: its one list, or
    // the "inputs" of an object an older writer left.
    const std::string member = key.first == kEntryList && !list ? "inputs" : key.first;
    const std::string& name = key.second;
    nlohmann::json& list = (*doc)[member];
    if (!list.is_array()) list = nlohmann::json::array();
    auto same = [&name](const nlohmann::json& e) {
      return e.is_object() && e.contains("name") && e["name"].is_string() && e["name"].get<std::string>() == name;
    };
    auto it = std::find_if(list.begin(), list.end(), same);
    if (!entry) {
      if (it != list.end()) list.erase(it);
    } else if (it != list.end()) {
      *it = nlohmann::json::parse(*entry);
    } else {
      list.push_back(nlohmann::json::parse(*entry));
    }
  }
  // Kept in the shape the instance had it in.
  if (doc->size() == 1 && doc->contains(kEntryList)) return EncodeStoredValues((*doc)[kEntryList].dump());
  return EncodeStoredValues(doc->dump());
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
  auto have = nlohmann::json::parse(stored.empty() ? "[]" : stored, nullptr, false);
  const auto want = nlohmann::json::parse(needed.empty() ? "[]" : needed, nullptr, false);
  if (!have.is_array() || !want.is_array()) return stored;
  bool changed = false;
  for (const auto& w : want) {
    if (!w.is_object() || !w.contains("name") || !w["name"].is_string()) continue;
    const std::string name = w["name"].get<std::string>();
    auto it = std::find_if(have.begin(), have.end(), [&name](const nlohmann::json& h) {
      return h.is_object() && h.contains("name") && h["name"].is_string() && h["name"].get<std::string>() == name;
    });
    if (it == have.end()) {
      have.push_back(w);
      changed = true;
      continue;
    }
    // The trigger record's pill names the trigger's table, which may change.
    if (w.contains("reference") && w["reference"].is_string() && it->value("reference", "") != w["reference"]) {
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

void restoreInputs(std::map<std::string, schema::InputValue>& inputs,
                   const std::map<std::string, std::string>& displayToName) {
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

util::Result<UpdatePlan> EncodeUpdate(const schema::FlowDef& current, const schema::FlowDef& edited,
                                      const ResolvedNames& names, IdSource& ids) {
  if (!current.Metadata) return util::Error("the flow on the instance has no identities to update");
  const KnownRecords known = knownRecords(current);
  // A step is the record the difference matched it to (by uuid, then by id).
  schema::FlowDef matched = edited;
  for (const auto& [now, was] : MatchSteps(current, matched)) {
    if (now->UUID != was->UUID) const_cast<schema::StepDef*>(now)->UUID = was->UUID;  // a step of `matched`
  }
  auto beforeLayout = LayOutOnRecords(current, *current.Metadata, ids);
  if (!beforeLayout) return beforeLayout.error();
  auto afterLayout = LayOutOnRecords(matched, *current.Metadata, ids);
  if (!afterLayout) return afterLayout.error();
  auto before = EncodeFlow(current, *beforeLayout, names, ids, &known);
  if (!before) return before.error().Wrap("the flow on the instance");
  auto after = EncodeFlow(matched, *afterLayout, names, ids, &known);
  if (!after) return after.error();

  UpdatePlan out;
  out.plan.flowSysID = after->flowSysID;
  out.plan.flowName = edited.Name;
  for (const auto& note : after->notes) {
    // A draft is all an update writes; the status is never sent.
    if (note.find("published or active") == std::string::npos) out.plan.notes.push_back(note);
  }
  std::map<std::pair<std::string, std::string>, const Call*> old;
  for (const auto& c : before->calls) old[{c.table, c.sysID}] = &c;
  std::set<std::pair<std::string, std::string>> kept;
  for (const auto& c : after->calls) {
    auto it = old.find({c.table, c.sysID});
    if (it == old.end()) {
      out.plan.calls.push_back(c);
      continue;
    }
    kept.insert(it->first);
    const auto was = fieldMap(*it->second);
    const auto now = fieldMap(c);
    Call patch = c;
    patch.method = Method::Patch;
    patch.fields.clear();
    ValuesEdit edit;
    for (const auto& f : c.fields) {
      if (f.name == "sys_id" || f.name == "label_cache") continue;
      auto w = was.find(f.name);
      const std::string prior = w == was.end() ? std::string() : w->second;
      if (prior == f.value) continue;
      if (isValuesField(f.name)) {
        auto e = valuesEdit(prior, f.value);
        if (!e) return e.error().Wrap(describe(c) + ": " + f.name);
        if (e->entries.empty()) continue;
        edit = std::move(*e);
        edit.field = f.name;
      }
      patch.fields.push_back(f);
    }
    for (const auto& [name, value] : was) {
      // A field the edited document leaves empty is emptied.
      if (now.count(name) == 0 && name != "label_cache" && !value.empty()) patch.fields.push_back({name, ""});
    }
    if (c.kind == RecordKind::Flow) out.labelCache = now.count("label_cache") ? now.at("label_cache") : "";
    if (patch.fields.empty() && c.kind != RecordKind::Flow) continue;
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
    const sn::RawRecord& rec = it->second;
    if (c.kind != RecordKind::Flow) {
      const std::string owner = ownerOf(rec);
      if (!owner.empty() && owner != plan.flowSysID) {
        return util::Error(describe(c) + " belongs to " + owner +
                           ", the flow's published snapshot, not to the flow itself; --update never changes a "
                           "snapshot's records. Make this change in Flow Designer.");
      }
    }
    if (c.method == Method::Delete) {
      for (const auto& [name, value] : rec) {
        if (!isSystemField(name)) c.undoFields.push_back({name, value});
      }
      continue;
    }
    for (auto& f : c.fields) {
      c.undoFields.push_back({f.name, fieldOf(rec, f.name)});
    }
  }
  for (const auto& edit : update.values) {
    Call& c = plan.calls[edit.call];
    const auto rec = records.find(c.sysID);
    for (auto& f : c.fields) {
      if (f.name != edit.field) continue;
      auto merged = mergeValues(fieldOf(rec->second, f.name), edit);
      if (!merged) {
        return merged.error().Wrap(describe(c) + ": its stored " + f.name +
                                   " cannot be read, so changing them could lose what they hold");
      }
      f.value = std::move(*merged);
    }
  }
  for (auto& c : plan.calls) {
    if (c.kind != RecordKind::Flow || c.method != Method::Patch) continue;
    const std::string stored = fieldOf(records.at(c.sysID), "label_cache");
    const std::string merged = mergeLabelCache(stored, update.labelCache);
    if (merged != stored) {
      c.fields.push_back({"label_cache", merged});
      c.undoFields.push_back({"label_cache", stored});
    }
  }
  std::erase_if(plan.calls, [](const Call& c) { return c.method == Method::Patch && c.fields.empty(); });
  return std::move(plan);
}

void RestorePills(schema::FlowDef& doc, const std::map<std::string, std::string>& displayToName) {
  if (displayToName.empty()) return;
  restoreSteps(doc.Steps, displayToName);
}

}  // namespace apply
