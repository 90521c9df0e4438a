/*
 * Turns the stored base64 and gzip text of step values into flat StepValue lists, and fills in the
 * values and stages of a flow from process flow data. DecodeCompressedValues inflates the text
 * into one buffer and tries the simdjson reader, tape::read; when that gives nothing,
 * decodeValuesDocument parses the text again with nlohmann-json. Both readers share the key lists
 * and the list table and have to produce the same values, so a change to one needs its match in
 * the other. wireProcessFlowValues skips steps that already have values, so stored values win if
 * they are set first. resolveStepValues changes just the values present when it runs, so it
 * belongs after both.
 */
#include "model/values.h"

#include <sodium.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <iterator>
#include <optional>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <unordered_map>

#include "model/step_walk.h"
#include "model/values_detail.h"
#include "sn/processflow.h"
#include "util/json_read.h"
#include "util/json_tape.h"
#include "util/strict_json.h"
#include "util/text.h"

namespace model {

using detail::decompressBase64Gzip;
using detail::pfInputToStepValue;

namespace {

using nlohmann::json;

// Value entry members match without regard to letter case.
constexpr util::StrictJson kFields(util::StrictJson::Match::IgnoreCase);

// The members of a value entry and of its "parameter" object: each name is
// written once, in the key lists, and both readers below (nlohmann-json's
// document and simdjson's tape) name a member by its index there.
struct Entry {
  // The enumerators have to stand in the order of kEntryKeys, because each is used as an index
  // into it: Children is 5, and kEntryKeys[5] is "children".
  enum : size_t { Name, Value, DisplayValue, DisplayField, ScriptActive, Children, Parameter, Script, Count };
};
// Count fixes the size. One name too many does not compile, but one too few compiles and leaves an
// empty key at the end.
constexpr std::array<std::string_view, Entry::Count> kEntryKeys = {
    "name", "value", "displayValue", "displayField", "scriptActive", "children", "parameter", "script"};
struct Parameter {
  enum : size_t { Label, Name, Type, TypeLabel, Reference, Order, MaxSize, Mandatory, Count };
};
constexpr std::array<std::string_view, Parameter::Count> kParameterKeys = {
    "label", "name", "type", "typeLabel", "reference", "order", "maxsize", "mandatory"};

// Checks the types of one entry and its children before anything is built.
void checkEntry(const json& e) {
  // A null entry is accepted; entryToStepValue makes a value of it that carries nothing but the
  // category.
  if (e.is_null()) return;
  if (!e.is_object()) util::ThrowJsonShape(e, "value entry");
  // The accessors are called for their type check alone and their results dropped. The "script"
  // member is not checked here, because scriptFromJson answers an unexpected shape with an empty
  // text instead of an error.
  for (size_t k : {Entry::Name, Entry::Value, Entry::DisplayValue, Entry::DisplayField}) {
    (void)kFields.String(e, kEntryKeys[k]);
  }
  (void)kFields.Bool(e, kEntryKeys[Entry::ScriptActive]);
  if (const json* children = kFields.Array(e, kEntryKeys[Entry::Children])) {
    for (const auto& c : *children) checkEntry(c);
  }
  if (const json* p = kFields.Object(e, kEntryKeys[Entry::Parameter])) {
    // Name, TypeLabel and Reference, like the two numbers below, never reach a StepValue, yet a
    // wrong type in them still rejects the whole text. The tape reader makes the same checks.
    for (size_t k : {Parameter::Label, Parameter::Name, Parameter::Type, Parameter::TypeLabel, Parameter::Reference}) {
      (void)kFields.String(*p, kParameterKeys[k]);
    }
    (void)kFields.Number(*p, kParameterKeys[Parameter::Order]);
    (void)kFields.Number(*p, kParameterKeys[Parameter::MaxSize]);
    (void)kFields.Bool(*p, kParameterKeys[Parameter::Mandatory]);
  }
}

// The script of a value entry from its decoded "script" member: an object
// mapping names to {"script": "..."} (the entry's own name first, then the
// first in ascending name order), or a plain string.
std::string scriptFromJson(const json& j, const std::string& name) {
  // Gives the "script" member of one named object, its key matched without regard to case, or null
  // when `v` is not an object or has no such member.
  auto scriptOf = [](const json& v) -> const json* {
    return v.is_object() ? util::FindMemberCI(v, "script") : nullptr;
  };
  if (j.is_object()) {
    // Checks all members before choosing one: a single member that is neither null nor an object,
    // or whose "script" is neither null nor a string, makes the whole result empty, even if the
    // entry's own script is fine.
    for (const auto& [k, v] : j.items()) {
      if (v.is_null()) continue;
      const json* s = scriptOf(v);
      if (!v.is_object() || (s != nullptr && !s->is_null() && !s->is_string())) return "";
    }
    auto text = [&](const json& v) -> std::string {
      const json* s = scriptOf(v);
      return s != nullptr && s->is_string() ? s->get<std::string>() : "";
    };
    // The entry's own name is looked up with its exact case. With {"b": {"script": "y"}, "a":
    // {"script": "x"}}, the name "b" gives "y" and the name "c" gives "x".
    if (auto it = j.find(name); it != j.end()) {
      if (std::string own = text(*it); !own.empty()) return own;
    }
    // nlohmann's default object type keeps its keys sorted, so this loop runs in ascending name
    // order, whatever order the text had.
    for (const auto& [k, v] : j.items()) {
      if (std::string s = text(v); !s.empty()) return s;
    }
    return "";
  }
  return j.is_string() ? j.get<std::string>() : "";
}

// Expects an entry that checkEntry has passed. DisplayField stands in for an empty DisplayValue,
// and the name for an empty label. The script is kept whether or not ScriptActive is set, unlike
// in pfInputToStepValue.
StepValue entryToStepValue(const std::string& category, const json& e) {
  StepValue v;
  v.Category = category;
  if (e.is_null()) return v;
  v.Name = kFields.String(e, kEntryKeys[Entry::Name]);
  v.Value = kFields.String(e, kEntryKeys[Entry::Value]);
  v.DisplayValue = kFields.String(e, kEntryKeys[Entry::DisplayValue]);
  if (v.DisplayValue.empty()) v.DisplayValue = kFields.String(e, kEntryKeys[Entry::DisplayField]);
  v.ScriptActive = kFields.Bool(e, kEntryKeys[Entry::ScriptActive]);
  if (const json* p = kFields.Object(e, kEntryKeys[Entry::Parameter])) {
    v.Label = kFields.String(*p, kParameterKeys[Parameter::Label]);
    v.Type = kFields.String(*p, kParameterKeys[Parameter::Type]);
    v.Mandatory = kFields.Bool(*p, kParameterKeys[Parameter::Mandatory]);
  }
  if (v.Label.empty()) v.Label = v.Name;
  if (const json* s = util::FindMemberCI(e, kEntryKeys[Entry::Script])) v.Script = scriptFromJson(*s, v.Name);
  return v;
}

// Writes a parent directly before its children, all with the category of the outer list, so the
// nesting is not kept: an entry A with children B and C, followed by D, gives A, B, C, D.
void flattenEntries(const json& entries, const std::string& category, std::vector<StepValue>& out) {
  for (const auto& e : entries) {
    out.push_back(entryToStepValue(category, e));
    // After checkEntry, an entry that is not an object can only be null and has no children to
    // visit.
    if (!e.is_object()) continue;
    if (const json* children = kFields.Member(e, kEntryKeys[Entry::Children])) flattenEntries(*children, category, out);
  }
}

// The order of this table is the order of the values in the result, for both readers; the position
// of a key in the text does not matter.
const std::pair<const char*, const char*> kShapeALists[] = {
    {"inputs", "input"},          {"variables", "variable"},           {"outputsToAssign", "output"},
    {"dynamicInputs", "dynamic"}, {"decisionTableInputs", "decision"}, {"workflowInputs", "workflow"}};

// Shape A: an object of up to six entry lists. Throws JsonShapeError when it is not one.
std::vector<StepValue> dictValuesToStepValues(const json& doc) {
  if (!doc.is_object()) util::ThrowJsonShape(doc, "values object");
  // All lists are checked before the first value is built, so a bad entry in the last list throws
  // before any work is done on the others.
  for (const auto& [key, category] : kShapeALists) {
    if (const json* list = kFields.Array(doc, key)) {
      for (const auto& e : *list) checkEntry(e);
    }
  }
  std::vector<StepValue> out;
  for (const auto& [key, category] : kShapeALists) {
    if (const json* list = kFields.Member(doc, key)) flattenEntries(*list, category, out);
  }
  return out;
}

// The same reading from simdjson's tape, for the common texts: a values
// object or an entry list whose entries have the expected types and no script
// object. For anything else it gives nothing, and the text is read again by
// the nlohmann reader above, which words the errors.
namespace tape {

// Thrown from any depth of the tape reader to give up on the text; read catches it and drops the
// values collected so far.
struct SlowPath {};
using Element = simdjson::dom::element;

void checkString(const std::optional<Element>& v) {
  if (v && !v->is_string()) throw SlowPath{};
}
std::string str(const std::optional<Element>& v) {
  checkString(v);
  return v ? std::string(util::TapeString(*v)) : std::string();
}
// A missing member reads as false. value_unsafe skips simdjson's own error check, which the type
// test before it makes unnecessary.
bool boolean(const std::optional<Element>& v) {
  if (v && !v->is_bool()) throw SlowPath{};
  return v && v->get_bool().value_unsafe();
}

void flatten(Element entries, const std::string& category, std::vector<StepValue>& out);

// checkEntry and entryToStepValue in one.
void entry(Element e, const std::string& category, std::vector<StepValue>& out) {
  StepValue v;
  v.Category = category;
  if (e.is_null()) {
    out.push_back(std::move(v));
    return;
  }
  if (!e.is_object()) throw SlowPath{};
  const util::TapeMembers m(util::TapeObject(e), kEntryKeys);
  v.Name = str(m.Get(Entry::Name));
  v.Value = str(m.Get(Entry::Value));
  v.DisplayValue = str(m.Get(Entry::DisplayValue));
  // Read even when DisplayValue is filled, so that a wrong type in it is noticed as checkEntry
  // would notice it.
  const std::string displayField = str(m.Get(Entry::DisplayField));
  if (v.DisplayValue.empty()) v.DisplayValue = displayField;
  v.ScriptActive = boolean(m.Get(Entry::ScriptActive));
  // The type is tested here, but the children are flattened after the push below, which keeps a
  // parent ahead of its children.
  const auto children = m.Get(Entry::Children);
  if (children && !children->is_array()) throw SlowPath{};
  if (const auto p = m.Get(Entry::Parameter)) {
    if (!p->is_object()) throw SlowPath{};
    const util::TapeMembers pm(util::TapeObject(*p), kParameterKeys);
    v.Label = str(pm.Get(Parameter::Label));
    checkString(pm.Get(Parameter::Name));
    v.Type = str(pm.Get(Parameter::Type));
    checkString(pm.Get(Parameter::TypeLabel));
    checkString(pm.Get(Parameter::Reference));
    for (size_t i : {Parameter::Order, Parameter::MaxSize}) {
      if (const auto n = pm.Get(i); n && !n->is_number()) throw SlowPath{};
    }
    v.Mandatory = boolean(pm.Get(Parameter::Mandatory));
  }
  if (v.Label.empty()) v.Label = v.Name;
  // The choice among named scripts in an object is left to scriptFromJson. A script that is
  // neither object nor string leaves the text empty, as it does there.
  if (const auto script = m.Get(Entry::Script)) {
    if (script->is_object()) throw SlowPath{};
    if (script->is_string()) v.Script = util::TapeString(*script);
  }
  out.push_back(std::move(v));
  if (children) flatten(*children, category, out);
}

void flatten(Element entries, const std::string& category, std::vector<StepValue>& out) {
  for (Element e : util::TapeArray(entries)) entry(e, category, out);
}

// An empty optional means that the text has to be read another way and is not itself an error. The
// caller owns `parsed`, so that it can ask afterwards whether the text was JSON at all.
std::optional<std::vector<StepValue>> read(util::JsonTape& parsed, const util::PaddedText& text) {
  const auto doc = parsed.Parse(text);
  if (!doc) return std::nullopt;
  std::vector<StepValue> out;
  try {
    if (doc->is_null()) return out;
    if (doc->is_array()) {
      flatten(*doc, "input", out);
      return out;
    }
    if (!doc->is_object()) return std::nullopt;
    // The keys are copied in table order, so index i names both the member and its category in
    // kShapeALists.
    std::array<std::string_view, std::size(kShapeALists)> keys;
    for (size_t i = 0; i < keys.size(); ++i) keys[i] = kShapeALists[i].first;
    const util::TapeMembers m(util::TapeObject(*doc), keys);
    for (size_t i = 0; i < keys.size(); ++i) {
      const auto list = m.Get(i);
      if (!list) continue;
      if (!list->is_array()) return std::nullopt;
      flatten(*list, kShapeALists[i].second, out);
    }
  } catch (const SlowPath&) {
    return std::nullopt;
  }
  // An object that gave no values is taken as empty only when it is "{}", which is 2 characters. A
  // longer one, such as {"a":1}, goes to decodeValuesDocument, which applies the same limit.
  if (out.empty() && text.size() > 2) return std::nullopt;
  return out;
}

}  // namespace tape

// Counts decoded characters and not bytes, so the cut does not split a multi-byte one: the first
// character of "éa" in UTF-8 is returned as 2 bytes.
std::string firstChars(std::string_view s, size_t n) {
  size_t i = 0;
  for (size_t count = 0; i < s.size() && count < n; ++count) {
    size_t len = 0;
    util::DecodeRune(s, i, len);
    i += len;
  }
  return std::string(s.substr(0, i));
}

// Inflates the gzip members in `raw` in turn into `out`, up to its capacity;
// what would come after is not read.
util::Status inflateGzip(std::string_view raw, util::PaddedText& out) {
  auto isGzipStart = [](const unsigned char* p, size_t n) { return n < 2 || (p[0] == 0x1f && p[1] == 0x8b); };
  z_stream zs{};
  // 15 selects the largest window, and the added 16 makes zlib expect a gzip header and check the
  // trailer.
  if (inflateInit2(&zs, 15 + 16) != Z_OK) return util::Error("gzip: cannot initialise decompressor");
  // Created after inflateInit2 has succeeded, so each return below frees zlib's state.
  std::unique_ptr<z_stream, int (*)(z_stream*)> end(&zs, inflateEnd);
  zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(raw.data()));
  zs.avail_in = static_cast<uInt>(raw.size());
  size_t filled = 0;
  const auto done = [&]() -> util::Status {
    out.resize(filled);
    return {};
  };
  while (true) {
    // avail_out is a uInt, so the room offered in one call is limited to 1 GiB; a larger buffer
    // would be filled over several turns of the loop.
    const auto room = static_cast<uInt>(std::min<size_t>(out.capacity() - filled, 1u << 30));
    zs.next_out = reinterpret_cast<Bytef*>(out.data() + filled);
    zs.avail_out = room;
    const int rc = inflate(&zs, Z_NO_FLUSH);
    const size_t produced = room - zs.avail_out;
    filled += produced;
    // The end of a member ends the text only when no input is left. Two members holding "ab" and
    // "cd" give "abcd", with `filled` going from 2 to 4.
    const bool finished = rc == Z_STREAM_END && zs.avail_in == 0;
    // At the cap with more to come: the rest is not read.
    if (finished || filled == out.capacity()) return done();
    if (rc == Z_STREAM_END) {  // another gzip member follows
      // isGzipStart lets fewer than 2 bytes pass, so a single stray byte after a member needs the
      // second test to be refused.
      if (!isGzipStart(zs.next_in, zs.avail_in) || zs.avail_in < 2) return util::Error("gzip: invalid header");
      // The reset keeps next_in and avail_in, so the next member is read from where the last one
      // ended, and its output goes on at `filled`.
      inflateReset(&zs);
      continue;
    }
    if (rc == Z_DATA_ERROR) {
      const std::string msg = zs.msg != nullptr ? zs.msg : "corrupt input";
      // These are zlib's messages for a trailer that does not match the data; they are told apart
      // from damage in the compressed stream itself.
      if (msg == "incorrect data check" || msg == "incorrect length check") {
        return util::Error("gzip: invalid checksum");
      }
      return util::Error("flate: " + msg);
    }
    // Input that stops inside a member ends here. If the last call still wrote bytes, the loop
    // goes round once more, and the next call, with no input and nothing to write, reports it.
    if (rc == Z_BUF_ERROR || (rc == Z_OK && zs.avail_in == 0 && produced == 0)) {
      return util::Error("unexpected EOF");
    }
    if (rc != Z_OK) return util::Error(std::string("gzip: ") + (zs.msg != nullptr ? zs.msg : "read error"));
  }
}

util::Error unrecognized(std::string_view text) {
  return util::Error("unrecognized values JSON format: " + firstChars(text, 100));
}

}  // namespace

// Deflate writes at least one bit per 258 output bytes (one length code).
constexpr size_t kMaxDeflateRatio = 1032;

// An empty text is the error "EOF" here, while DecodeCompressedValues answers it with an empty
// list before inflating.
util::Result<std::string> InflateStoredValues(std::string_view stored) {
  auto text = decompressBase64Gzip(stored);
  if (!text) return text.error();
  return std::string(text->view());
}

// Fails on bad base64, on a wrong gzip header and on damaged data, but a text longer than the cap
// comes back cut and without an error. The room is 1032 times the packed size: 1,000 bytes get
// 1,032,000, and from 50,804 bytes on the cap is the smaller.
util::Result<util::PaddedText> detail::decompressBase64Gzip(std::string_view stored) {
  // A function-local static, so libsodium is initialised once even when several threads arrive
  // together, and a failure is remembered.
  static const bool sodiumReady = sodium_init() >= 0;
  if (!sodiumReady) return util::Error("base64: cannot initialise decoder");
  std::string raw(stored.size(), '\0');
  size_t rawLen = 0;
  // The decoded bytes never outnumber the base64 characters, so a buffer of the stored size is
  // enough. With no end pointer passed, libsodium also fails on characters left over after the
  // base64 text.
  if (sodium_base642bin(reinterpret_cast<unsigned char*>(raw.data()), raw.size(), stored.data(), stored.size(), "\r\n",
                        &rawLen, nullptr, sodium_base64_VARIANT_ORIGINAL) != 0) {
    return util::Error("illegal base64 data");
  }
  raw.resize(rawLen);
  if (raw.empty()) return util::Error("EOF");
  auto isGzipStart = [](const unsigned char* p, size_t n) { return n < 2 || (p[0] == 0x1f && p[1] == 0x8b); };
  if (!isGzipStart(reinterpret_cast<const unsigned char*>(raw.data()), raw.size())) {
    return util::Error("gzip: invalid header");
  }
  // One pass into one buffer of the most the input can inflate to, at most
  // the cap: it never moves, and only the part written is taken from the
  // system, however large the room.
  util::PaddedText out(std::min(kMaxDecompressedValues, raw.size() * kMaxDeflateRatio));
  if (auto inflated = inflateGzip(raw, out); !inflated) return inflated.error();
  return out;
}

util::Result<std::vector<StepValue>> DecodeCompressedValues(std::string_view stored) {
  if (stored.empty()) return std::vector<StepValue>{};
  auto text = decompressBase64Gzip(stored);
  if (!text) return text.error();
  // The tape is declared after the text, so it is destroyed first. NotJson below refers to the
  // parse made inside tape::read and has to come after it.
  util::JsonTape tape;
  if (auto fast = tape::read(tape, *text)) return std::move(*fast);
  // Not JSON at all (a text cut at the cap, say): no document is built.
  if (tape.NotJson()) return unrecognized(text->view());
  return detail::decodeValuesDocument(text->view());
}

util::Result<std::vector<StepValue>> detail::decodeValuesDocument(std::string_view text) {
  auto doc = util::ParseJson(text);
  if (!doc) return unrecognized(text);
  if (doc->is_null()) return std::vector<StepValue>{};
  try {
    // Tries the object form first; an array makes this throw, and the empty catch lets it go on to
    // the plain list below.
    auto values = dictValuesToStepValues(*doc);
    if (!values.empty() || text.size() <= 2) return values;
  } catch (const util::JsonShapeError&) {
  }
  // Also reached by an object with a wrong shape or without values, so {"inputs":[]}, at 13
  // characters, is reported as unrecognized.
  if (!doc->is_array()) return unrecognized(text);
  try {
    for (const auto& e : *doc) checkEntry(e);
    std::vector<StepValue> values;
    // A plain list does not say which kind its entries are, so they all count as "input", as in
    // tape::read.
    flattenEntries(*doc, "input", values);
    return values;
  } catch (const util::JsonShapeError&) {
    return unrecognized(text);
  }
}

// Text that does not parse gives an empty script, the same as a script that is absent.
std::string detail::extractScript(std::string_view rawScript, const std::string& name) {
  if (rawScript.empty()) return "";
  auto doc = util::ParseJson(rawScript);
  return doc ? scriptFromJson(*doc, name) : "";
}

StepValue detail::pfInputToStepValue(const std::string& category, const sn::PFInput& in) {
  StepValue v;
  v.Name = in.Name;
  // The parameter's own label goes first, then the input's, then its name; the type below prefers
  // the parameter in the same way.
  v.Label = !in.Parameter.Label.empty() ? in.Parameter.Label : !in.Label.empty() ? in.Label : in.Name;
  v.Value = in.Value;
  v.DisplayValue = in.DisplayValue;
  v.Type = !in.Parameter.Type.empty() ? in.Parameter.Type : in.InternalType;
  v.Mandatory = in.Parameter.Mandatory ? true : in.Mandatory;
  v.ScriptActive = in.ScriptActive;
  // The script is taken only when it is active and a plain string; an object is not searched for a
  // named script here.
  if (in.ScriptActive && in.Script && in.Script->is_string()) v.Script = in.Script->get<std::string>();
  v.Category = category;
  return v;
}

void wireProcessFlowValues(std::vector<StepPtr>& roots, const sn::ProcessFlowData& pf) {
  // Holds plain pointers into the tree, which stay good because nothing here adds, moves or
  // removes a step. If two steps share a UIID, the one visited last is kept.
  std::unordered_map<std::string, Step*> byUIID;
  ForEachStep(roots, [&](Step& s) {
    if (!s.UIID.empty()) byUIID[s.UIID] = &s;
  });
  auto apply = [&](const sn::PFInstanceBase& inst) {
    auto it = byUIID.find(inst.UIUniqueIdentifier);
    // Values already present are never added to or replaced. Of two instances with the same
    // identifier, the first with inputs wins, so actions go before flow logic, and flow logic
    // before subflows.
    if (it == byUIID.end() || inst.Inputs.empty() || !it->second->Values.empty()) return;
    for (const auto& in : inst.Inputs) it->second->Values.push_back(pfInputToStepValue("input", in));
  };
  for (const auto& a : pf.ActionInstances) apply(a);
  for (const auto& l : pf.FlowLogicInstances) apply(l);
  for (const auto& s : pf.SubFlowInstances) apply(s);
}

void wireProcessFlowStages(Flow& flow, const sn::ProcessFlowData& pf) {
  // Without stages in the process flow data, those already in the flow stay; otherwise the whole
  // list is replaced.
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

// One resolver serves the whole tree. Value and DisplayValue are rewritten in place; labels and
// scripts keep their references.
void resolveStepValues(std::vector<StepPtr>& roots, const std::vector<DataPill>& pills) {
  const PillResolver resolver(pills);
  ForEachStep(roots, [&](Step& s) {
    for (auto& v : s.Values) {
      v.Value = resolver.Resolve(v.Value);
      v.DisplayValue = resolver.Resolve(v.DisplayValue);
    }
  });
}

}  // namespace model
