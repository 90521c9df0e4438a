#include "model/values.h"

#include <sodium.h>
#include <zlib.h>

#include <algorithm>
#include <functional>
#include <nlohmann/json.hpp>
#include <unordered_map>

#include "model/step_walk.h"
#include "util/json_read.h"
#include "util/text.h"

namespace model {

namespace {

using nlohmann::json;

struct ShapeError {};

const json* get(const json& obj, std::string_view key) {
  const json* v = util::FindMemberCI(obj, key);
  return v == nullptr || v->is_null() ? nullptr : v;
}

std::string str(const json& obj, std::string_view key) {
  const json* v = get(obj, key);
  if (v == nullptr) return "";
  if (!v->is_string()) throw ShapeError{};
  return v->get<std::string>();
}

bool boolean(const json& obj, std::string_view key) {
  const json* v = get(obj, key);
  if (v == nullptr) return false;
  if (!v->is_boolean()) throw ShapeError{};
  return v->get<bool>();
}

void checkNumber(const json& obj, std::string_view key) {
  const json* v = get(obj, key);
  if (v != nullptr && !v->is_number()) throw ShapeError{};
}

std::string dumpRaw(const json& v) {
  return v.dump(-1, ' ', false, json::error_handler_t::replace);
}

// Checks the types of one entry and its children before anything is built.
void checkEntry(const json& e) {
  if (e.is_null()) return;
  if (!e.is_object()) throw ShapeError{};
  for (const char* k : {"name", "value", "displayValue", "displayField"}) (void)str(e, k);
  (void)boolean(e, "scriptActive");
  if (const json* children = get(e, "children")) {
    if (!children->is_array()) throw ShapeError{};
    for (const auto& c : *children) checkEntry(c);
  }
  if (const json* p = get(e, "parameter")) {
    if (!p->is_object()) throw ShapeError{};
    for (const char* k : {"label", "name", "type", "typeLabel", "reference"}) (void)str(*p, k);
    checkNumber(*p, "order");
    checkNumber(*p, "maxsize");
    (void)boolean(*p, "mandatory");
  }
}

StepValue entryToStepValue(const std::string& category, const json& e) {
  StepValue v;
  v.Category = category;
  if (e.is_null()) return v;
  v.Name = str(e, "name");
  v.Value = str(e, "value");
  v.DisplayValue = str(e, "displayValue");
  if (v.DisplayValue.empty()) v.DisplayValue = str(e, "displayField");
  v.ScriptActive = boolean(e, "scriptActive");
  if (const json* p = get(e, "parameter")) {
    v.Label = str(*p, "label");
    v.Type = str(*p, "type");
    v.Mandatory = boolean(*p, "mandatory");
  }
  if (v.Label.empty()) v.Label = v.Name;
  if (const json* s = util::FindMemberCI(e, "script")) v.Script = extractScript(dumpRaw(*s), v.Name);
  return v;
}

void flattenEntries(const json& entries, const std::string& category, std::vector<StepValue>& out) {
  for (const auto& e : entries) {
    out.push_back(entryToStepValue(category, e));
    if (!e.is_object()) continue;
    if (const json* children = get(e, "children")) flattenEntries(*children, category, out);
  }
}

const std::pair<const char*, const char*> kShapeALists[] = {
    {"inputs", "input"},           {"variables", "variable"},
    {"outputsToAssign", "output"}, {"dynamicInputs", "dynamic"},
    {"decisionTableInputs", "decision"}, {"workflowInputs", "workflow"}};

// Shape A: an object of up to six entry lists. Throws ShapeError when it is not one.
std::vector<StepValue> dictValuesToStepValues(const json& doc) {
  if (!doc.is_object()) throw ShapeError{};
  for (const auto& [key, category] : kShapeALists) {
    if (const json* list = get(doc, key)) {
      if (!list->is_array()) throw ShapeError{};
      for (const auto& e : *list) checkEntry(e);
    }
  }
  std::vector<StepValue> out;
  for (const auto& [key, category] : kShapeALists) {
    if (const json* list = get(doc, key)) flattenEntries(*list, category, out);
  }
  return out;
}

std::string firstChars(std::string_view s, size_t n) {
  size_t i = 0;
  for (size_t count = 0; i < s.size() && count < n; ++count) {
    size_t len = 0;
    util::DecodeRune(s, i, len);
    i += len;
  }
  return std::string(s.substr(0, i));
}


}  // namespace

util::Result<std::string> decompressBase64Gzip(std::string_view stored) {
  std::string raw(stored.size(), '\0');
  size_t rawLen = 0;
  if (sodium_init() < 0) return util::Error("base64: cannot initialise decoder");
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(raw.data()), raw.size(), stored.data(),
                        stored.size(), "\r\n", &rawLen, nullptr,
                        sodium_base64_VARIANT_ORIGINAL) != 0) {
    return util::Error("illegal base64 data");
  }
  raw.resize(rawLen);

  z_stream zs{};
  if (inflateInit2(&zs, 15 + 16) != Z_OK) return util::Error("gzip: cannot initialise decompressor");
  std::string out;
  zs.next_in = reinterpret_cast<Bytef*>(raw.data());
  zs.avail_in = static_cast<uInt>(raw.size());
  if (raw.empty()) {
    inflateEnd(&zs);
    return util::Error("EOF");
  }
  if (raw.size() >= 2 && (static_cast<unsigned char>(raw[0]) != 0x1f ||
                          static_cast<unsigned char>(raw[1]) != 0x8b)) {
    inflateEnd(&zs);
    return util::Error("gzip: invalid header");
  }
  char buf[65536];
  std::optional<util::Error> failure;
  while (true) {
    zs.next_out = reinterpret_cast<Bytef*>(buf);
    zs.avail_out = sizeof buf;
    const int rc = inflate(&zs, Z_NO_FLUSH);
    const size_t produced = sizeof buf - zs.avail_out;
    const size_t room = kMaxDecompressedValues - out.size();
    out.append(buf, std::min(produced, room));
    if (produced >= room && (produced > room || rc != Z_STREAM_END || zs.avail_in > 0)) {
      break;  // the cap is reached: the rest is not read
    }
    if (rc == Z_STREAM_END) {
      if (zs.avail_in == 0) break;
      // Another gzip member follows.
      if (zs.avail_in < 2 || zs.next_in[0] != 0x1f || zs.next_in[1] != 0x8b) {
        failure = util::Error("gzip: invalid header");
        break;
      }
      inflateReset(&zs);
      continue;
    }
    if (rc == Z_DATA_ERROR) {
      const std::string msg = zs.msg != nullptr ? zs.msg : "corrupt input";
      if (msg == "incorrect data check" || msg == "incorrect length check") {
        failure = util::Error("gzip: invalid checksum");
      } else {
        failure = util::Error("flate: " + msg);
      }
      break;
    }
    if (rc == Z_BUF_ERROR || (rc == Z_OK && zs.avail_in == 0 && produced == 0)) {
      failure = util::Error("unexpected EOF");
      break;
    }
    if (rc != Z_OK) {
      failure = util::Error(std::string("gzip: ") + (zs.msg != nullptr ? zs.msg : "read error"));
      break;
    }
  }
  inflateEnd(&zs);
  if (failure) return *failure;
  return out;
}

util::Result<std::vector<StepValue>> DecodeCompressedValues(std::string_view stored) {
  if (stored.empty()) return std::vector<StepValue>{};
  auto text = decompressBase64Gzip(stored);
  if (!text) return text.error();
  auto unrecognized = [&] {
    return util::Error("unrecognized values JSON format: " + firstChars(*text, 100));
  };
  auto doc = util::ParseJson(*text);
  if (!doc) return unrecognized();
  if (doc->is_null()) return std::vector<StepValue>{};
  try {
    auto values = dictValuesToStepValues(*doc);
    if (!values.empty() || text->size() <= 2) return values;
  } catch (const ShapeError&) {
  }
  if (!doc->is_array()) return unrecognized();
  try {
    for (const auto& e : *doc) checkEntry(e);
    std::vector<StepValue> values;
    flattenEntries(*doc, "input", values);
    return values;
  } catch (const ShapeError&) {
    return unrecognized();
  }
}

std::string extractScript(std::string_view rawScript, const std::string& name) {
  if (rawScript.empty()) return "";
  auto doc = util::ParseJson(rawScript);
  if (!doc) return "";
  const json& j = *doc;
  // An object mapping names to {"script": "..."}.
  bool isScriptMap = j.is_null() || j.is_object();
  if (j.is_object()) {
    for (const auto& [k, v] : j.items()) {
      if (v.is_null()) continue;
      if (!v.is_object()) {
        isScriptMap = false;
        break;
      }
      const json* s = get(v, "script");
      if (s != nullptr && !s->is_string()) {
        isScriptMap = false;
        break;
      }
    }
  }
  if (isScriptMap) {
    if (!j.is_object()) return "";
    auto scriptOf = [&](const json& v) -> std::string {
      if (!v.is_object()) return "";
      const json* s = get(v, "script");
      return s == nullptr ? "" : s->get<std::string>();
    };
    if (auto it = j.find(name); it != j.end()) {
      std::string own = scriptOf(*it);
      if (!own.empty()) return own;
    }
    // Members are visited in ascending name order so the choice is stable.
    for (const auto& [k, v] : j.items()) {
      std::string s = scriptOf(v);
      if (!s.empty()) return s;
    }
    return "";
  }
  if (j.is_string()) return j.get<std::string>();
  return "";
}

StepValue pfInputToStepValue(const std::string& category, const sn::PFInput& in) {
  StepValue v;
  v.Name = in.Name;
  v.Label = !in.Parameter.Label.empty() ? in.Parameter.Label : !in.Label.empty() ? in.Label : in.Name;
  v.Value = in.Value;
  v.DisplayValue = in.DisplayValue;
  v.Type = !in.Parameter.Type.empty() ? in.Parameter.Type : in.InternalType;
  v.Mandatory = in.Parameter.Mandatory ? true : in.Mandatory;
  v.ScriptActive = in.ScriptActive;
  if (in.ScriptActive && in.Script && in.Script->is_string()) v.Script = in.Script->get<std::string>();
  v.Category = category;
  return v;
}

void wireProcessFlowValues(std::vector<StepPtr>& roots, const sn::ProcessFlowData& pf) {
  std::unordered_map<std::string, Step*> byUIID;
  ForEachStep(roots, [&](Step& s) {
    if (!s.UIID.empty()) byUIID[s.UIID] = &s;
  });
  auto apply = [&](const sn::PFInstanceBase& inst) {
    auto it = byUIID.find(inst.UIUniqueIdentifier);
    if (it == byUIID.end() || inst.Inputs.empty() || !it->second->Values.empty()) return;
    for (const auto& in : inst.Inputs) it->second->Values.push_back(pfInputToStepValue("input", in));
  };
  for (const auto& a : pf.ActionInstances) apply(a);
  for (const auto& l : pf.FlowLogicInstances) apply(l);
  for (const auto& s : pf.SubFlowInstances) apply(s);
}

void wireProcessFlowStages(Flow& flow, const sn::ProcessFlowData& pf) {
  if (pf.Stages.empty()) return;
  std::vector<FlowStage> stages;
  for (const auto& [key, s] : pf.Stages) {
    FlowStage st;
    st.SysID = s.ID;
    st.Label = s.Label;
    st.Value = s.Value;
    st.Order = s.Order;
    st.ComponentIndexes = s.ComponentIndexes;
    st.AlwaysShow = s.AlwaysShow;
    stages.push_back(std::move(st));
  }
  // Stable over the map's key order, so equal orders come out the same every run.
  std::stable_sort(stages.begin(), stages.end(),
                   [](const FlowStage& a, const FlowStage& b) { return a.Order < b.Order; });
  flow.Stages = std::move(stages);
}

void resolveStepValues(std::vector<StepPtr>& roots, const PillDisplayMap& displays) {
  ForEachStep(roots, [&](Step& s) {
    for (auto& v : s.Values) {
      v.Value = ResolvePillReferences(v.Value, displays);
      v.DisplayValue = ResolvePillReferences(v.DisplayValue, displays);
    }
  });
}

}  // namespace model
