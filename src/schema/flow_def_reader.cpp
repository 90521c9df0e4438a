#include "schema/flow_def_reader.h"

#include <algorithm>
#include <charconv>
#include <deque>
#include <filesystem>
#include <initializer_list>
#include <map>
#include <memory>
#include <system_error>
#include <vector>

#include "platform/os.h"
#include "schema/nearest_name.h"
#include "schema/step_type.h"
#include "schema/yaml_events.h"
#include "schema/yaml_scalar.h"
#include "schema/yaml_source.h"
#include "schema/yaml_tree.h"
#include "schema/yaml_values.h"
#include "util/text.h"

namespace schema {

namespace {

using namespace std::string_view_literals;

using Source = YamlSource;
using Fatal = YamlSource::Fatal;
using YamlError = YamlSource::YamlError;
using NeedsGraph = YamlSource::NeedsGraph;

// Node visits allowed per byte of input (at least kMinVisitBudget): aliases
// can make a small document stand for an exponentially large one.
constexpr size_t kVisitsPerByte = 4;
constexpr size_t kMinVisitBudget = 100000;

// Where a mapping stands in the document, built on the stack as the decoder
// descends and turned into text only for a warning: "steps[0].then[1]".
struct Path {
  const Path* parent = nullptr;
  std::string_view key;  // a ".key" segment (the first segment has no dot)
  int64_t index = -1;    // an "[index]" segment when not negative

  std::string str() const {
    std::string out = parent != nullptr ? parent->str() : "";
    if (index >= 0) return out + "[" + std::to_string(index) + "]";
    return out + (out.empty() ? "" : ".") + std::string(key);
  }
  Path at(std::string_view k) const { return Path{this, k, -1}; }
  Path item(size_t i) const { return Path{this, {}, static_cast<int64_t>(i)}; }
};

using Keys = std::vector<std::string_view>;
const Keys kFlowKeys = {"schema", "sys_id",  "name",      "type",   "status", "description",
                        "run_as", "access",  "priority",  "active", "scope",  "trigger",
                        "inputs", "outputs", "variables", "stages", "steps",  "_metadata"};
const Keys kTriggerKeys = {"type", "table", "conditions", "comment"};
const Keys kVariableKeys = {"name",      "label",      "type",  "mandatory", "default",
                            "reference", "max_length", "array", "help",      "hint"};
const Keys kStageKeys = {"label", "value", "steps", "always_show"};
// A step's keys in the order they are written; the type keys come from the
// table of step types.
Keys stepKeys() {
  Keys keys = {"id", "uuid", "comment"};
  for (const StepTypeInfo& t : StepTypes()) keys.push_back(t.key);
  keys.insert(keys.end(), {"name", "inputs", "then", "else_if", "else", "do", "catch", "branches"});
  return keys;
}
const Keys kStepKeys = stepKeys();
const Keys kElseIfKeys = {"condition", "inputs", "then"};
const Keys kMetaKeys = {"updated_on", "updated_by", "mod_count", "trigger_sys_id", "top_level_try_uiid",
                        "steps",      "containers", "inputs",    "outputs",        "variables",
                        "stages",     "records"};
const Keys kStepMetaKeys = {"sys_id", "type", "updated_on", "mod_count", "updated_by"};
const Keys kStampKeys = {"updated_on", "mod_count", "updated_by"};
const Keys kContainerKeys = {"kind", "uiid", "sys_id", "connected_to", "parent_uiid"};
const Keys kScriptKeys = {"script"};
const Keys kDisplayKeys = {"display", "value"};
const Keys kDateKeys = {"date_type", "duration", "duration_type", "schedule"};

// Decodes nodes into the document's records, collecting type errors the way a
// lenient YAML decoder does: a bad value leaves its field empty and is reported.
// Every reading function consumes exactly one node.
class Decoder {
 public:
  explicit Decoder(Source& s) : s_(s) {}
  std::vector<std::string> errors;
  std::vector<ReadWarning> warnings;

  // Keys outside a record's own are kept out of the document but reported,
  // with the nearest known key, as a misspelling loses what it holds.
  void unknownKey(const std::string& key, const Path* where, const Keys& known, const SourcePos& pos) {
    std::string w = "unknown key " + util::Quote(key) + (where ? " in " + where->str() : " at the top level");
    if (const std::string near = closestName(key, known); !near.empty()) {
      w += "; did you mean " + util::Quote(near) + "?";
    }
    warnings.push_back(ReadWarning{std::move(w), pos});
  }
  // An unknown key's value is not read. Called for the key `mapping` has
  // just handed over.
  void unknown(const std::string& key, const Path* where, const Keys& known) {
    unknownKey(key, where, known, keyPos_);
    s_.skip();
  }

  std::string tagOf() const {
    switch (s_.at()) {
      case Source::At::Mapping: return "!!map";
      case Source::At::Sequence: return "!!seq";
      default: break;
    }
    if (!s_.plain()) return "!!str";
    switch (ResolveCore(s_.text())) {
      case PlainKind::Null: return "!!null";
      case PlainKind::Bool: return "!!bool";
      case PlainKind::Int: return "!!int";
      case PlainKind::Float: return "!!float";
      default: return "!!str";
    }
  }

  // Reports the current node as not fitting `into` and moves past it.
  void typeError(const std::string& into) {
    std::string what = tagOf();
    if (s_.isScalar()) {
      std::string value(s_.text());
      if (value.size() > 10) value = value.substr(0, 7) + "...";
      what += " `" + value + "`";
    }
    errors.push_back("line " + std::to_string(s_.line()) + ": cannot unmarshal " + what + " into " + into);
    s_.skip();
  }

  std::string str() {
    if (s_.isNull()) {
      s_.next();
      return "";
    }
    if (s_.isScalar()) {
      std::string v(s_.text());
      s_.next();
      return v;
    }
    typeError("string");
    return "";
  }

  // Every boolean field takes the YAML 1.2 booleans only: plain true, True,
  // TRUE, false, False or FALSE. Quoted text and the YAML 1.1 words (yes, on,
  // y) are strings, refused like a quoted number in an integer field.
  bool boolean() {
    if (s_.isNull()) {
      s_.next();
      return false;
    }
    if (s_.isScalar() && s_.plain() && ResolveCore(s_.text()) == PlainKind::Bool) {
      const bool v = util::ToLower(s_.text()) == "true";
      s_.next();
      return v;
    }
    typeError("bool");
    return false;
  }

  std::optional<bool> optionalBool() {
    if (s_.isNull()) {
      s_.next();
      return std::nullopt;
    }
    return boolean();
  }

  int64_t integer() {
    if (s_.isNull()) {
      s_.next();
      return 0;
    }
    if (s_.isScalar() && s_.plain()) {
      int64_t v = 0;
      double f = 0;
      bool ok = CoreInteger(s_.text(), v);
      if (!ok && CoreFloat(s_.text(), f) && f > -9.2233720368547758e18 && f < 9.2233720368547758e18) {
        v = toInt(s_.text(), true);
        ok = true;
      }
      if (ok) {
        s_.next();
        return v;
      }
    }
    typeError("int");
    return 0;
  }

  // Reads a mapping, calling onKey(key, keyPos) for each key with the source
  // at the key's value, which onKey consumes.
  template <class F>
  void mapping(const char* into, F onKey) {
    if (s_.isNull()) {
      s_.next();
      return;
    }
    if (s_.at() != Source::At::Mapping) {
      typeError(into);
      return;
    }
    s_.next();
    if (keys_.size() <= depth_) keys_.emplace_back();
    // This mapping's keys so far, as text, with their lines. Read from events,
    // scalar keys are checked by the event reader and only the current one is
    // kept here: a collection key, compared as text with every key before it,
    // sends the document to be read as a node graph, which keeps them all.
    auto& seen = keys_[depth_];
    const bool keepAll = s_.fromGraph();
    ++depth_;
    size_t count = 0;
    bool rendered = false;  // a collection key was met: keys are compared as text from here on
    while (s_.at() != Source::At::End) {
      const SourcePos keyPos = s_.pos();
      bool scalar = s_.isScalar();
      if (!scalar && !keepAll) throw NeedsGraph{};
      const size_t slot = keepAll ? count : 0;
      if (seen.size() <= slot) seen.emplace_back();
      std::string& key = seen[slot].first;
      seen[slot].second = keyPos.line;
      if (scalar) {
        key.assign(s_.text());
        s_.next();
      } else {
        // A collection used as a key is rendered as text.
        const auto [t, n] = s_.capture();
        key = keyText(*t, n);
      }
      // Scalar keys are distinct already; a collection key is compared by the
      // text it is rendered as.
      rendered = rendered || !scalar;
      if (rendered) {
        for (size_t j = 0; j < count; ++j) {
          if (seen[j].first == key) {
            throw Fatal{"yaml: line " + std::to_string(keyPos.line) + ": mapping key " + util::Quote(key) +
                        " already defined at line " + std::to_string(seen[j].second)};
          }
        }
      }
      ++count;
      keyPos_ = keyPos;
      onKey(static_cast<const std::string&>(key), keyPos);
    }
    --depth_;
    s_.next();
  }

  template <class T, class F>
  std::vector<T> list(const char* into, F item) {
    std::vector<T> out;
    if (s_.isNull()) {
      s_.next();
      return out;
    }
    if (s_.at() != Source::At::Sequence) {
      typeError(into);
      return out;
    }
    s_.next();
    while (s_.at() != Source::At::End) out.push_back(item());
    s_.next();
    return out;
  }

  std::map<std::string, std::string> stringMap() {
    std::map<std::string, std::string> out;
    mapping("map[string]string", [&](const std::string& k, SourcePos) { out[k] = str(); });
    return out;
  }

  // An integer is an order number; any other scalar, a number that is not an
  // integer or does not fit in 64 bits included, is a step id.
  StepRef stepRef() {
    StepRef r;
    r.pos = s_.pos();
    if (s_.isNull()) {
      s_.next();
      return r;
    }
    if (!s_.isScalar()) throw Fatal{"stage step ref must be an integer or string"};
    if (!(s_.plain() && CoreInteger(s_.text(), r.Index))) {
      r.Index = 0;
      r.ID = std::string(s_.text());
    }
    s_.next();
    return r;
  }

  InputValue inputValue(const Path& where) {
    InputValue v;
    if (s_.isNull()) {
      s_.next();
      return v;
    }
    if (s_.isScalar()) {
      v.String = std::string(s_.text());
      s_.next();
      return v;
    }
    if (s_.at() != Source::At::Mapping) {
      typeError("map[string]interface {}");
      return v;
    }
    // Not a structured binding: lambdas below use both, which clang 14 refuses.
    const std::pair<const YamlTree*, int> captured = s_.capture();
    const YamlTree& t = *captured.first;
    const int n = captured.second;
    v.IsComplex = true;
    // The value of a key, or -1.
    auto member = [&](const char* key) {
      const auto items = t.items(n);
      int found = -1;
      for (size_t i = 0; i + 1 < items.size(); i += 2) {
        if (t.at(items[i]).kind == YamlNode::Kind::Scalar && t.at(items[i]).text == key) found = items[i + 1];
      }
      return found;
    };
    // The keys of the form a mapping takes; the others are not read.
    auto others = [&](const Keys& known) {
      const auto items = t.items(n);
      for (size_t i = 0; i + 1 < items.size(); i += 2) {
        const std::string key = keyText(t, items[i]);
        if (std::find(known.begin(), known.end(), std::string_view(key)) == known.end()) {
          unknownKey(key, &where, known, SourcePos{t.at(items[i]).line, t.at(items[i]).column});
        }
      }
    };
    if (const int sc = member("script"); sc >= 0) {
      v.Forms.edit().Script = toString(t, sc);
      others(kScriptKeys);
    } else if (const int d = member("display"); d >= 0) {
      InputForms& f = v.Forms.edit();
      f.Display = toString(t, d);
      f.Value = toString(t, member("value"));
      others(kDisplayKeys);
    } else if (const int dt = member("date_type"); dt >= 0) {
      InputForms& f = v.Forms.edit();
      f.DateType = toString(t, dt);
      if (const int dur = member("duration"); dur >= 0) f.Duration = toInt(t, dur);
      f.DurationType = toString(t, member("duration_type"));
      f.Schedule = toString(t, member("schedule"));
      others(kDateKeys);
    } else if (!t.items(n).empty()) {
      const auto items = t.items(n);
      for (size_t i = 0; i + 1 < items.size(); i += 2) v.FieldMap[keyText(t, items[i])] = toString(t, items[i + 1]);
      v.String = mapToEncodedQuery(t, n);
      v.IsComplex = false;
    }
    return v;
  }

  std::map<std::string, InputValue> inputs(const Path& where) {
    std::map<std::string, InputValue> out;
    mapping("map[string]InputValue", [&](const std::string& k, SourcePos at) {
      InputValue v = inputValue(where.at(k));
      v.pos = at;
      // Inputs are mostly written in key order: the end is the likely place.
      out.insert_or_assign(out.end(), k, std::move(v));
    });
    return out;
  }

  std::vector<StepDef> steps(const Path& where) {
    size_t i = 0;
    return list<StepDef>("[]StepDef", [&] { return step(where.item(i++)); });
  }

  StepDef step(const Path& where) {
    StepDef s;
    s.pos = s_.pos();
    mapping("StepDef", [&](const std::string& k, SourcePos) {
      if (k == "id"sv) s.ID = str();
      else if (k == "uuid"sv) s.UUID = str();
      else if (k == "comment"sv) s.Comment = str();
      else if (const StepTypeInfo* type = FindStepType(k)) s.AddTypeKey(type->type, str());
      else if (k == "name"sv) s.Name = str();
      else if (k == "inputs"sv) s.Inputs = inputs(where.at("inputs"));
      else if (k == "then"sv) s.Then = steps(where.at("then"));
      else if (k == "else_if"sv) {
        const Path elseIfs = where.at("else_if");
        size_t j = 0;
        s.ElseIfs = list<ElseIfDef>("[]ElseIfDef", [&] {
          ElseIfDef d;
          d.pos = s_.pos();
          const Path entry = elseIfs.item(j++);
          mapping("ElseIfDef", [&](const std::string& ek, SourcePos) {
            if (ek == "condition"sv) d.Condition = str();
            else if (ek == "inputs"sv) d.Inputs = inputs(entry.at("inputs"));
            else if (ek == "then"sv) d.Then = steps(entry.at("then"));
            else unknown(ek, &entry, kElseIfKeys);
          });
          return d;
        });
      } else if (k == "else"sv) s.Else = steps(where.at("else"));
      else if (k == "do"sv) s.Do = steps(where.at("do"));
      else if (k == "catch"sv) s.Catch = steps(where.at("catch"));
      else if (k == "branches"sv) {
        const Path branches = where.at("branches");
        size_t j = 0;
        s.Branches = list<std::vector<StepDef>>("[][]StepDef", [&] { return steps(branches.item(j++)); });
      } else {
        unknown(k, &where, kStepKeys);
      }
    });
    return s;
  }

  // `kind` names the entries as validation does: "input[0]", "variable[2]".
  std::vector<VariableDef> variables(std::string_view kind) {
    const Path list_{nullptr, kind};
    size_t i = 0;
    return list<VariableDef>("[]VariableDef", [&] {
      VariableDef d;
      d.pos = s_.pos();
      const Path where = list_.item(i++);
      mapping("VariableDef", [&](const std::string& k, SourcePos at) {
        d.keys.Set(k, at);
        if (k == "name"sv) d.Name = str();
        else if (k == "label"sv) d.Label = str();
        else if (k == "type"sv) d.Type = str();
        else if (k == "mandatory"sv) d.Mandatory = boolean();
        else if (k == "default"sv) d.Default = str();
        else if (k == "reference"sv) d.Reference = str();
        else if (k == "max_length"sv) d.MaxLength = integer();
        else if (k == "array"sv) d.Array = boolean();
        else if (k == "help"sv) d.Help = str();
        else if (k == "hint"sv) d.Hint = str();
        else unknown(k, &where, kVariableKeys);
      });
      return d;
    });
  }

  FlowMeta meta() {
    FlowMeta m;
    const Path where{nullptr, "_metadata"};
    mapping("FlowMeta", [&](const std::string& k, SourcePos) {
      if (k == "updated_on"sv) m.UpdatedOn = str();
      else if (k == "updated_by"sv) m.UpdatedBy = str();
      else if (k == "mod_count"sv) m.ModCount = str();
      else if (k == "trigger_sys_id"sv) m.TriggerSysID = str();
      else if (k == "top_level_try_uiid"sv) m.TopLevelTryUIID = str();
      else if (k == "steps"sv) {
        const Path stepsAt = where.at("steps");
        mapping("map[string]StepMeta", [&](const std::string& sk, SourcePos) {
          StepMeta sm;
          const Path entry = stepsAt.at(sk);
          mapping("StepMeta", [&](const std::string& f, SourcePos) {
            if (f == "sys_id"sv) sm.SysID = str();
            else if (f == "type"sv) sm.Type = str();
            else if (f == "updated_on"sv) sm.UpdatedOn = str();
            else if (f == "mod_count"sv) sm.ModCount = str();
            else if (f == "updated_by"sv) sm.UpdatedBy = str();
            else unknown(f, &entry, kStepMetaKeys);
          });
          m.Steps.insert_or_assign(m.Steps.end(), sk, std::move(sm));
        });
      } else if (k == "containers"sv) {
        const Path containersAt = where.at("containers");
        mapping("map[string]ContainerMeta", [&](const std::string& ck, SourcePos) {
          ContainerMeta cm;
          const Path entry = containersAt.at(ck);
          mapping("ContainerMeta", [&](const std::string& f, SourcePos) {
            if (f == "kind"sv) cm.Kind = str();
            else if (f == "uiid"sv) cm.UIID = str();
            else if (f == "sys_id"sv) cm.SysID = str();
            else if (f == "connected_to"sv) cm.ConnectedTo = str();
            else if (f == "parent_uiid"sv) cm.ParentUIID = str();
            else unknown(f, &entry, kContainerKeys);
          });
          m.Containers[ck] = std::move(cm);
        });
      } else if (k == "inputs"sv) m.Inputs = stringMap();
      else if (k == "outputs"sv) m.Outputs = stringMap();
      else if (k == "variables"sv) m.Variables = stringMap();
      else if (k == "stages"sv) m.Stages = stringMap();
      else if (k == "records"sv) {
        const Path recordsAt = where.at("records");
        mapping("map[string]RecordStamp", [&](const std::string& id, SourcePos) {
          RecordStamp stamp;
          const Path entry = recordsAt.at(id);
          mapping("RecordStamp", [&](const std::string& f, SourcePos) {
            if (f == "updated_on"sv) stamp.UpdatedOn = str();
            else if (f == "mod_count"sv) stamp.ModCount = str();
            else if (f == "updated_by"sv) stamp.UpdatedBy = str();
            else unknown(f, &entry, kStampKeys);
          });
          m.Records[id] = std::move(stamp);
        });
      } else unknown(k, &where, kMetaKeys);
    });
    return m;
  }

  FlowDef flow() {
    FlowDef d;
    d.pos = s_.pos();
    mapping("FlowDef", [&](const std::string& k, SourcePos at) {
      d.keys.Set(k, at);
      if (k == "schema"sv) d.Schema = str();
      else if (k == "sys_id"sv) d.SysID = str();
      else if (k == "name"sv) d.Name = str();
      else if (k == "type"sv) d.Type = str();
      else if (k == "status"sv) d.Status = str();
      else if (k == "description"sv) d.Description = str();
      else if (k == "run_as"sv) d.RunAs = str();
      else if (k == "access"sv) d.Access = str();
      else if (k == "priority"sv) d.Priority = str();
      else if (k == "active"sv) d.Active = optionalBool();
      else if (k == "scope"sv) d.Scope = str();
      else if (k == "trigger"sv) {
        if (s_.isNull()) {
          s_.next();
          d.Trigger.reset();
          return;
        }
        TriggerDef t;
        t.pos = s_.pos();
        const Path where{nullptr, "trigger"};
        mapping("TriggerDef", [&](const std::string& tk, SourcePos tkAt) {
          t.keys.Set(tk, tkAt);
          if (tk == "type"sv) t.Type = str();
          else if (tk == "table"sv) t.Table = str();
          else if (tk == "conditions"sv) t.Conditions = str();
          else if (tk == "comment"sv) t.Comment = str();
          else unknown(tk, &where, kTriggerKeys);
        });
        d.Trigger = std::move(t);
      } else if (k == "inputs"sv) d.Inputs = variables("input");
      else if (k == "outputs"sv) d.Outputs = variables("output");
      else if (k == "variables"sv) d.Variables = variables("variable");
      else if (k == "stages"sv) {
        const Path stages{nullptr, "stages"};
        size_t j = 0;
        d.Stages = list<StageDef>("[]StageDef", [&] {
          StageDef st;
          st.pos = s_.pos();
          const Path where = stages.item(j++);
          mapping("StageDef", [&](const std::string& sk, SourcePos skAt) {
            st.keys.Set(sk, skAt);
            if (sk == "label"sv) st.Label = str();
            else if (sk == "value"sv) st.Value = str();
            else if (sk == "steps"sv) st.Steps = list<StepRef>("[]StepRef", [&] { return stepRef(); });
            else if (sk == "always_show"sv) st.AlwaysShow = optionalBool();
            else unknown(sk, &where, kStageKeys);
          });
          return st;
        });
      } else if (k == "steps"sv) d.Steps = steps(Path{nullptr, "steps"});
      else if (k == "_metadata"sv) {
        if (s_.isNull()) s_.next();
        else d.Metadata = meta();
      } else {
        unknown(k, nullptr, kFlowKeys);
      }
    });
    return d;
  }

 private:
  Source& s_;
  // The keys of the mappings being read, one list per depth, reused.
  std::deque<std::vector<std::pair<std::string, int>>> keys_;
  size_t depth_ = 0;
  SourcePos keyPos_;  // where the key `mapping` handed over last stands
};

// Decodes the document `src` reads, then reads on to its end.
util::Result<FlowDef> decode(Source& src, std::vector<ReadWarning>* warnings) {
  Decoder dec(src);
  FlowDef def;
  std::string fatal;
  try {
    if (src.at() != Source::At::DocumentEnd) def = dec.flow();
  } catch (const Fatal& f) {
    fatal = f.message;
  }
  src.finish();
  if (!fatal.empty()) return util::Error("parse YAML: " + fatal);
  if (!dec.errors.empty()) {
    std::string msg = "yaml: unmarshal errors:";
    for (const auto& e : dec.errors) msg += "\n  " + e;
    return util::Error("parse YAML: " + msg);
  }
  if (warnings != nullptr) *warnings = std::move(dec.warnings);
  return def;
}

// Reads a document with anchors or aliases from its node graph.
util::Result<FlowDef> parseGraph(std::string_view data, std::vector<ReadWarning>* warnings) {
  auto tree = ReadYamlTree(data);
  if (!tree) return tree.error().Wrap("parse YAML");
  try {
    Source graph(*tree, std::max(kMinVisitBudget, data.size() * kVisitsPerByte));
    return decode(graph, warnings);
  } catch (const Fatal& f) {
    return util::Error("parse YAML: " + f.message);
  }
}

// A file of at most `limit` bytes read in pieces, for a document read as it
// arrives; past the limit it gives no more and remembers that it was larger.
class FileInput {
 public:
  FileInput(platform::File& file, size_t limit) : file_(file), limit_(limit) {}

  bool read(char* buffer, size_t size, size_t& got) {
    got = file_.Read(buffer, size, ec_);
    if (ec_) return false;
    found_ += got;
    return found_ <= limit_;
  }
  // Reads what the document's reader left, so that a larger file is known.
  void drain() {
    char buffer[64 * 1024];
    size_t got = 0;
    while (!ec_ && found_ <= limit_ && read(buffer, sizeof buffer, got) && got > 0) {
    }
  }
  const std::error_code& error() const { return ec_; }
  bool tooLarge() const { return found_ > limit_; }

 private:
  platform::File& file_;
  size_t limit_;
  size_t found_ = 0;
  std::error_code ec_;
};

}  // namespace

util::Result<FlowDef> Parse(std::string_view data, std::vector<ReadWarning>* warnings) {
  try {
    YamlEventReader reader(data);
    Source events(reader);
    return decode(events, warnings);
  } catch (const YamlError& e) {
    return util::Error("parse YAML: " + e.message);
  } catch (const NeedsGraph&) {
  }
  return parseGraph(data, warnings);
}

util::Result<FlowDef> ParseFile(const std::string& path, std::vector<ReadWarning>* warnings, ReadFailure* failure) {
  ReadFailure ignored = ReadFailure::Text;
  ReadFailure& failed = failure != nullptr ? *failure : ignored;
  // Every return before the text is read is the file's failure.
  failed = ReadFailure::File;
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  if (ec) return util::Error("stat file: " + ec.message());
  if (!std::filesystem::exists(status)) {
    return util::Error("stat file: " + std::make_error_code(std::errc::no_such_file_or_directory).message());
  }
  if (std::filesystem::is_directory(status)) return util::Error("read file: is a directory");
  const auto tooLarge = [](size_t size) {
    return util::Error("file too large: " + std::to_string(size) + " bytes (max 10MB)");
  };
  const auto limit = static_cast<size_t>(kMaxDefinitionFileSize);
  if (std::filesystem::is_regular_file(status)) {
    const uintmax_t size = std::filesystem::file_size(path, ec);
    if (ec) return util::Error("stat file: " + ec.message());
    if (size > static_cast<uintmax_t>(kMaxDefinitionFileSize)) return tooLarge(static_cast<size_t>(size));
    // A file is read as libyaml asks for it: the records are all that is
    // kept. Documents this cannot read are read again from the whole text.
    // The records of a document take about four times its size.
    platform::ExpectHeapGrowth(static_cast<size_t>(size) * 4);
    platform::File file = platform::File::OpenRead(path, ec);
    if (ec) return util::Error("read file: " + ec.message());
    FileInput input(file, limit);
    YamlEventReader reader([&input](char* buffer, size_t size, size_t& got) { return input.read(buffer, size, got); });
    bool readWhole = false;
    util::Result<FlowDef> def = util::Error("");
    try {
      Source events(reader);
      def = decode(events, warnings);
    } catch (const YamlError& e) {
      def = util::Error("parse YAML: " + e.message);
      readWhole = reader.separatorMet();
    } catch (const NeedsGraph&) {
      readWhole = true;
    }
    input.drain();
    if (input.error()) return util::Error("read file: " + input.error().message());
    if (input.tooLarge()) return tooLarge(limit + 1);
    if (!readWhole) {
      failed = ReadFailure::Text;
      return def;
    }
    if (warnings != nullptr) warnings->clear();
  }
  size_t found = 0;
  const std::string data = platform::ReadFileUpTo(path, limit, found, ec);
  if (ec) return util::Error("read file: " + ec.message());
  if (found > limit) return tooLarge(found);
  failed = ReadFailure::Text;
  return Parse(data, warnings);
}

int LineNamedIn(const std::string& message) {
  const std::string_view marker = "line ";
  const size_t at = message.find(marker);
  if (at == std::string::npos) return 0;
  const char* begin = message.data() + at + marker.size();
  int line = 0;
  const auto [end, ec] = std::from_chars(begin, message.data() + message.size(), line);
  return ec == std::errc() && end != begin ? line : 0;
}

}  // namespace schema
