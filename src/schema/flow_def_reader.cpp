#include <algorithm>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <map>
#include <sstream>
#include <system_error>

#include "schema/flow_def.h"
#include "schema/nearest_name.h"
#include "schema/yaml_scalar.h"
#include "schema/yaml_tree.h"
#include "schema/yaml_values.h"
#include "util/text.h"

namespace schema {

namespace {

// Node visits allowed per byte of input (at least kMinVisitBudget): aliases
// can make a small document stand for an exponentially large one.
constexpr size_t kVisitsPerByte = 4;
constexpr size_t kMinVisitBudget = 100000;

struct Fatal {
  std::string message;
};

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

using Keys = std::initializer_list<std::string_view>;
const Keys kFlowKeys = {"schema", "sys_id", "name", "type", "status", "description", "run_as", "access", "priority",
                        "active", "scope", "trigger", "inputs", "outputs", "variables", "stages", "steps",
                        "_metadata"};
const Keys kTriggerKeys = {"type", "table", "conditions", "comment"};
const Keys kVariableKeys = {"name", "label", "type", "mandatory", "default", "reference", "max_length", "array",
                            "help", "hint"};
const Keys kStageKeys = {"label", "value", "steps", "always_show"};
const Keys kStepKeys = {"id", "uuid", "comment", "action", "subflow", "if", "for_each", "do_until", "parallel",
                        "try", "wait", "decision", "end", "set_flow_variables", "assign_outputs", "name", "inputs",
                        "then", "else_if", "else", "do", "catch", "branches"};
const Keys kElseIfKeys = {"condition", "inputs", "then"};
const Keys kMetaKeys = {"trigger_sys_id", "top_level_try_uiid", "steps", "containers", "inputs", "outputs",
                        "variables", "stages"};
const Keys kStepMetaKeys = {"sys_id", "type"};
const Keys kContainerKeys = {"kind", "uiid", "sys_id", "connected_to", "parent_uiid"};
const Keys kScriptKeys = {"script"};
const Keys kDisplayKeys = {"display", "value"};
const Keys kDateKeys = {"date_type", "duration", "duration_type", "schedule"};

// Decodes nodes into the document's records, collecting type errors the way a
// lenient YAML decoder does: a bad value leaves its field empty and is reported.
class Decoder {
 public:
  Decoder(const YamlTree& t, size_t budget) : t_(t), budget_(budget) {}
  std::vector<std::string> errors;
  std::vector<std::string> warnings;

  // Keys outside a record's own are kept out of the document but reported,
  // with the nearest known key, as a misspelling loses what it holds.
  void unknownKey(const std::string& key, const Path* where, Keys known) {
    std::string w = "unknown key " + util::Quote(key) + (where ? " in " + where->str() : " at the top level");
    if (const std::string near = closestName(key, std::vector<std::string_view>(known)); !near.empty()) {
      w += "; did you mean " + util::Quote(near) + "?";
    }
    warnings.push_back(std::move(w));
  }

  void visit() {
    if (++visits_ > budget_) throw Fatal{"document too large after expanding aliases"};
  }

  using Node = int;
  const YamlNode& at(Node n) const { return t_.at(n); }
  bool isNull(Node n) const { return t_.isNull(n); }
  bool isScalar(Node n) const { return n >= 0 && at(n).kind == YamlNode::Kind::Scalar; }
  bool isMap(Node n) const { return n >= 0 && at(n).kind == YamlNode::Kind::Mapping; }
  bool isSeq(Node n) const { return n >= 0 && at(n).kind == YamlNode::Kind::Sequence; }
  SourcePos posOf(Node n) const { return n >= 0 ? SourcePos{at(n).line, at(n).column} : SourcePos{}; }

  std::string tagOf(Node n) const {
    if (isMap(n)) return "!!map";
    if (isSeq(n)) return "!!seq";
    if (isNull(n)) return "!!null";
    if (!at(n).plain) return "!!str";
    switch (ResolveCore(at(n).text)) {
      case PlainKind::Null: return "!!null";
      case PlainKind::Bool: return "!!bool";
      case PlainKind::Int: return "!!int";
      case PlainKind::Float: return "!!float";
      default: return "!!str";
    }
  }

  void typeError(Node n, const std::string& into) {
    std::string what = tagOf(n);
    if (isScalar(n)) {
      std::string value(at(n).text);
      if (value.size() > 10) value = value.substr(0, 7) + "...";
      what += " `" + value + "`";
    }
    errors.push_back("line " + std::to_string(at(n).line) + ": cannot unmarshal " + what + " into " + into);
  }

  std::string str(Node n) {
    visit();
    if (isNull(n)) return "";
    if (isScalar(n)) return std::string(at(n).text);
    typeError(n, "string");
    return "";
  }

  // Every boolean field takes the YAML 1.2 booleans only: plain true, True,
  // TRUE, false, False or FALSE. Quoted text and the YAML 1.1 words (yes, on,
  // y) are strings, refused like a quoted number in an integer field.
  bool boolean(Node n) {
    visit();
    if (isNull(n)) return false;
    if (isScalar(n) && at(n).plain && ResolveCore(at(n).text) == PlainKind::Bool) {
      return util::ToLower(at(n).text) == "true";
    }
    typeError(n, "bool");
    return false;
  }

  std::optional<bool> optionalBool(Node n) {
    if (isNull(n)) return std::nullopt;
    return boolean(n);
  }

  int64_t integer(Node n) {
    visit();
    if (isNull(n)) return 0;
    if (isScalar(n) && at(n).plain) {
      int64_t v = 0;
      if (CoreInteger(at(n).text, v)) return v;
      double f = 0;
      if (CoreFloat(at(n).text, f) && f > -9.2233720368547758e18 && f < 9.2233720368547758e18) return toInt(t_, n);
    }
    typeError(n, "int");
    return 0;
  }

  template <class F>
  void mapping(Node n, const char* into, F onKey) {
    visit();
    if (isNull(n)) return;
    if (!isMap(n)) {
      typeError(n, into);
      return;
    }
    const auto items = t_.items(n);
    // Scalar keys are distinct already; a collection key is compared by the
    // text it is rendered as.
    std::map<std::string, int> rendered;
    for (size_t i = 0; i + 1 < items.size(); i += 2) {
      // A collection used as a key is rendered as text: count it against the
      // budget first, as it may stand for an alias bomb.
      if (!isScalar(items[i])) countNodes(items[i]);
      std::string key = keyText(t_, items[i]);
      if (!isScalar(items[i]) || !rendered.empty()) {
        if (rendered.empty()) {
          for (size_t j = 0; j < i; j += 2) rendered.emplace(keyText(t_, items[j]), at(items[j]).line);
        }
        if (const auto [it, fresh] = rendered.emplace(key, at(items[i]).line); !fresh) {
          throw Fatal{"yaml: line " + std::to_string(at(items[i]).line) + ": mapping key " + util::Quote(key) +
                      " already defined at line " + std::to_string(it->second)};
        }
      }
      onKey(key, items[i + 1]);
    }
  }

  template <class T, class F>
  std::vector<T> list(Node n, const char* into, F item) {
    visit();
    std::vector<T> out;
    if (isNull(n)) return out;
    if (!isSeq(n)) {
      typeError(n, into);
      return out;
    }
    out.reserve(t_.items(n).size());
    for (const Node e : t_.items(n)) out.push_back(item(e));
    return out;
  }

  std::map<std::string, std::string> stringMap(Node n) {
    std::map<std::string, std::string> out;
    mapping(n, "map[string]string", [&](const std::string& k, Node v) { out[k] = str(v); });
    return out;
  }

  // An integer is an order number; any other scalar, a number that is not an
  // integer or does not fit in 64 bits included, is a step id.
  StepRef stepRef(Node n) {
    visit();
    StepRef r;
    if (isNull(n)) return r;
    if (!isScalar(n)) throw Fatal{"stage step ref must be an integer or string"};
    if (at(n).plain && CoreInteger(at(n).text, r.Index)) return r;
    r.Index = 0;
    r.ID = std::string(at(n).text);
    return r;
  }

  // The value of a key of a mapping node, or -1.
  Node member(Node m, const char* key) const {
    const auto items = t_.items(m);
    Node found = -1;
    for (size_t i = 0; i + 1 < items.size(); i += 2) {
      if (isScalar(items[i]) && at(items[i]).text == key) found = items[i + 1];
    }
    return found;
  }

  InputValue inputValue(Node n, const Path& where) {
    visit();
    InputValue v;
    if (isNull(n)) return v;
    if (isScalar(n)) {
      v.String = std::string(at(n).text);
      return v;
    }
    if (!isMap(n)) {
      typeError(n, "map[string]interface {}");
      return v;
    }
    countNodes(n);
    v.IsComplex = true;
    // The keys of the form a mapping takes; the others are not read.
    auto others = [&](Keys known) {
      const auto items = t_.items(n);
      for (size_t i = 0; i + 1 < items.size(); i += 2) {
        const std::string key = keyText(t_, items[i]);
        if (std::find(known.begin(), known.end(), std::string_view(key)) == known.end()) unknownKey(key, &where, known);
      }
    };
    if (const Node s = member(n, "script"); s >= 0) {
      v.Script = toString(t_, s);
      others(kScriptKeys);
    } else if (const Node d = member(n, "display"); d >= 0) {
      v.Display = toString(t_, d);
      v.Value = toString(t_, member(n, "value"));
      others(kDisplayKeys);
    } else if (const Node dt = member(n, "date_type"); dt >= 0) {
      v.DateType = toString(t_, dt);
      if (const Node dur = member(n, "duration"); dur >= 0) v.Duration = toInt(t_, dur);
      v.DurationType = toString(t_, member(n, "duration_type"));
      v.Schedule = toString(t_, member(n, "schedule"));
      others(kDateKeys);
    } else if (!t_.items(n).empty()) {
      const auto items = t_.items(n);
      for (size_t i = 0; i + 1 < items.size(); i += 2) v.FieldMap[keyText(t_, items[i])] = toString(t_, items[i + 1]);
      v.String = mapToEncodedQuery(t_, n);
      v.IsComplex = false;
    }
    return v;
  }

  std::map<std::string, InputValue> inputs(Node n, const Path& where) {
    std::map<std::string, InputValue> out;
    mapping(n, "map[string]InputValue", [&](const std::string& k, Node v) { out[k] = inputValue(v, where.at(k)); });
    return out;
  }

  std::vector<StepDef> steps(Node n, const Path& where) {
    size_t i = 0;
    return list<StepDef>(n, "[]StepDef", [&](Node e) { return step(e, where.item(i++)); });
  }

  StepDef step(Node n, const Path& where) {
    StepDef s;
    s.pos = posOf(n);
    mapping(n, "StepDef", [&](const std::string& k, Node v) {
      if (k == "id") s.ID = str(v);
      else if (k == "uuid") s.UUID = str(v);
      else if (k == "comment") s.Comment = str(v);
      else if (k == "action") s.Action = str(v);
      else if (k == "subflow") s.Subflow = str(v);
      else if (k == "if") s.If = str(v);
      else if (k == "for_each") s.ForEach = str(v);
      else if (k == "do_until") s.DoUntil = str(v);
      else if (k == "parallel") s.Parallel = str(v);
      else if (k == "try") s.Try = str(v);
      else if (k == "wait") s.Wait = str(v);
      else if (k == "decision") s.Decision = str(v);
      else if (k == "end") s.End = str(v);
      else if (k == "set_flow_variables") s.SetFlowVariables = str(v);
      else if (k == "assign_outputs") s.AssignOutputs = str(v);
      else if (k == "name") s.Name = str(v);
      else if (k == "inputs") s.Inputs = inputs(v, where.at("inputs"));
      else if (k == "then") s.Then = steps(v, where.at("then"));
      else if (k == "else_if") {
        const Path elseIfs = where.at("else_if");
        size_t j = 0;
        s.ElseIfs = list<ElseIfDef>(v, "[]ElseIfDef", [&](Node e) {
          ElseIfDef d;
          d.pos = posOf(e);
          const Path entry = elseIfs.item(j++);
          mapping(e, "ElseIfDef", [&](const std::string& ek, Node ev) {
            if (ek == "condition") d.Condition = str(ev);
            else if (ek == "inputs") d.Inputs = inputs(ev, entry.at("inputs"));
            else if (ek == "then") d.Then = steps(ev, entry.at("then"));
            else unknownKey(ek, &entry, kElseIfKeys);
          });
          return d;
        });
      } else if (k == "else") s.Else = steps(v, where.at("else"));
      else if (k == "do") s.Do = steps(v, where.at("do"));
      else if (k == "catch") s.Catch = steps(v, where.at("catch"));
      else if (k == "branches") {
        const Path branches = where.at("branches");
        size_t j = 0;
        s.Branches = list<std::vector<StepDef>>(v, "[][]StepDef", [&](Node b) { return steps(b, branches.item(j++)); });
      } else {
        unknownKey(k, &where, kStepKeys);
      }
    });
    return s;
  }

  // `kind` names the entries as validation does: "input[0]", "variable[2]".
  std::vector<VariableDef> variables(Node n, std::string_view kind) {
    const Path list_{nullptr, kind};
    size_t i = 0;
    return list<VariableDef>(n, "[]VariableDef", [&](Node e) {
      VariableDef d;
      d.pos = posOf(e);
      const Path where = list_.item(i++);
      mapping(e, "VariableDef", [&](const std::string& k, Node v) {
        if (k == "name") d.Name = str(v);
        else if (k == "label") d.Label = str(v);
        else if (k == "type") d.Type = str(v);
        else if (k == "mandatory") d.Mandatory = boolean(v);
        else if (k == "default") d.Default = str(v);
        else if (k == "reference") d.Reference = str(v);
        else if (k == "max_length") d.MaxLength = integer(v);
        else if (k == "array") d.Array = boolean(v);
        else if (k == "help") d.Help = str(v);
        else if (k == "hint") d.Hint = str(v);
        else unknownKey(k, &where, kVariableKeys);
      });
      return d;
    });
  }

  FlowMeta meta(Node n) {
    FlowMeta m;
    const Path where{nullptr, "_metadata"};
    mapping(n, "FlowMeta", [&](const std::string& k, Node v) {
      if (k == "trigger_sys_id") m.TriggerSysID = str(v);
      else if (k == "top_level_try_uiid") m.TopLevelTryUIID = str(v);
      else if (k == "steps") {
        const Path stepsAt = where.at("steps");
        mapping(v, "map[string]StepMeta", [&](const std::string& sk, Node sv) {
          StepMeta sm;
          const Path entry = stepsAt.at(sk);
          mapping(sv, "StepMeta", [&](const std::string& f, Node fv) {
            if (f == "sys_id") sm.SysID = str(fv);
            else if (f == "type") sm.Type = str(fv);
            else unknownKey(f, &entry, kStepMetaKeys);
          });
          m.Steps[sk] = sm;
        });
      } else if (k == "containers") {
        const Path containersAt = where.at("containers");
        mapping(v, "map[string]ContainerMeta", [&](const std::string& ck, Node cv) {
          ContainerMeta cm;
          const Path entry = containersAt.at(ck);
          mapping(cv, "ContainerMeta", [&](const std::string& f, Node fv) {
            if (f == "kind") cm.Kind = str(fv);
            else if (f == "uiid") cm.UIID = str(fv);
            else if (f == "sys_id") cm.SysID = str(fv);
            else if (f == "connected_to") cm.ConnectedTo = str(fv);
            else if (f == "parent_uiid") cm.ParentUIID = str(fv);
            else unknownKey(f, &entry, kContainerKeys);
          });
          m.Containers[ck] = cm;
        });
      } else if (k == "inputs") m.Inputs = stringMap(v);
      else if (k == "outputs") m.Outputs = stringMap(v);
      else if (k == "variables") m.Variables = stringMap(v);
      else if (k == "stages") m.Stages = stringMap(v);
      else unknownKey(k, &where, kMetaKeys);
    });
    return m;
  }

  FlowDef flow(Node n) {
    FlowDef d;
    d.pos = posOf(n);
    mapping(n, "FlowDef", [&](const std::string& k, Node v) {
      if (k == "schema") d.Schema = str(v);
      else if (k == "sys_id") d.SysID = str(v);
      else if (k == "name") d.Name = str(v);
      else if (k == "type") d.Type = str(v);
      else if (k == "status") d.Status = str(v);
      else if (k == "description") d.Description = str(v);
      else if (k == "run_as") d.RunAs = str(v);
      else if (k == "access") d.Access = str(v);
      else if (k == "priority") d.Priority = str(v);
      else if (k == "active") d.Active = optionalBool(v);
      else if (k == "scope") d.Scope = str(v);
      else if (k == "trigger") {
        if (isNull(v)) {
          d.Trigger.reset();
          return;
        }
        TriggerDef t;
        t.pos = posOf(v);
        const Path where{nullptr, "trigger"};
        mapping(v, "TriggerDef", [&](const std::string& tk, Node tv) {
          if (tk == "type") t.Type = str(tv);
          else if (tk == "table") t.Table = str(tv);
          else if (tk == "conditions") t.Conditions = str(tv);
          else if (tk == "comment") t.Comment = str(tv);
          else unknownKey(tk, &where, kTriggerKeys);
        });
        d.Trigger = t;
      } else if (k == "inputs") d.Inputs = variables(v, "input");
      else if (k == "outputs") d.Outputs = variables(v, "output");
      else if (k == "variables") d.Variables = variables(v, "variable");
      else if (k == "stages") {
        const Path stages{nullptr, "stages"};
        size_t j = 0;
        d.Stages = list<StageDef>(v, "[]StageDef", [&](Node e) {
          StageDef st;
          st.pos = posOf(e);
          const Path where = stages.item(j++);
          mapping(e, "StageDef", [&](const std::string& sk, Node sv) {
            if (sk == "label") st.Label = str(sv);
            else if (sk == "value") st.Value = str(sv);
            else if (sk == "steps") {
              st.Steps = list<StepRef>(sv, "[]StepRef", [&](Node r) {
                StepRef ref = stepRef(r);
                ref.pos = posOf(r);
                return ref;
              });
            } else if (sk == "always_show") st.AlwaysShow = optionalBool(sv);
            else unknownKey(sk, &where, kStageKeys);
          });
          return st;
        });
      } else if (k == "steps") d.Steps = steps(v, Path{nullptr, "steps"});
      else if (k == "_metadata") {
        if (!isNull(v)) d.Metadata = meta(v);
      } else {
        unknownKey(k, nullptr, kFlowKeys);
      }
    });
    return d;
  }

 private:
  // Counts the nodes under a value that is read as a whole, for the budget.
  void countNodes(Node n) {
    visit();
    if (isMap(n) || isSeq(n)) {
      for (const Node e : t_.items(n)) countNodes(e);
    }
  }

  const YamlTree& t_;
  size_t budget_;
  size_t visits_ = 0;
};

}  // namespace

util::Result<FlowDef> Parse(std::string_view data, std::vector<std::string>* warnings) {
  auto tree = ReadYamlTree(data);
  if (!tree) return tree.error().Wrap("parse YAML");
  try {
    Decoder dec(*tree, std::max(kMinVisitBudget, data.size() * kVisitsPerByte));
    FlowDef def = tree->root < 0 ? FlowDef{} : dec.flow(tree->root);
    if (!dec.errors.empty()) {
      std::string msg = "yaml: unmarshal errors:";
      for (const auto& e : dec.errors) msg += "\n  " + e;
      return util::Error("parse YAML: " + msg);
    }
    if (warnings != nullptr) *warnings = std::move(dec.warnings);
    return def;
  } catch (const Fatal& f) {
    return util::Error("parse YAML: " + f.message);
  }
}

util::Result<FlowDef> ParseFile(const std::string& path, std::vector<std::string>* warnings) {
  std::error_code ec;
  const auto status = std::filesystem::status(path, ec);
  if (ec) return util::Error("stat file: " + ec.message());
  if (!std::filesystem::exists(status)) {
    return util::Error("stat file: " + std::make_error_code(std::errc::no_such_file_or_directory).message());
  }
  if (std::filesystem::is_directory(status)) return util::Error("read file: is a directory");
  uintmax_t size = 0;
  if (std::filesystem::is_regular_file(status)) {
    size = std::filesystem::file_size(path, ec);
    if (ec) return util::Error("stat file: " + ec.message());
    if (size > static_cast<uintmax_t>(kMaxDefinitionFileSize)) {
      return util::Error("file too large: " + std::to_string(size) + " bytes (max 10MB)");
    }
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) return util::Error("read file: " + std::make_error_code(std::errc::permission_denied).message());
  std::string data;
  char buf[65536];
  while (in.read(buf, sizeof buf) || in.gcount() > 0) {
    data.append(buf, static_cast<size_t>(in.gcount()));
    if (data.size() > static_cast<size_t>(kMaxDefinitionFileSize)) {
      return util::Error("file too large: " + std::to_string(data.size()) + " bytes (max 10MB)");
    }
  }
  if (in.bad()) return util::Error("read file: input/output error");
  return Parse(data, warnings);
}

}  // namespace schema
