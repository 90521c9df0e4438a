#include <yaml-cpp/yaml.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <system_error>

#include "schema/flow_def.h"
#include "schema/yaml_scalar.h"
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

// Decodes nodes into the document's records, collecting type errors the way a
// lenient YAML decoder does: a bad value leaves its field empty and is reported.
class Decoder {
 public:
  explicit Decoder(size_t budget) : budget_(budget) {}
  std::vector<std::string> errors;

  void visit() {
    if (++visits_ > budget_) throw Fatal{"document too large after expanding aliases"};
  }

  static std::string tagOf(const YAML::Node& n) {
    switch (n.Type()) {
      case YAML::NodeType::Map: return "!!map";
      case YAML::NodeType::Sequence: return "!!seq";
      case YAML::NodeType::Null: return "!!null";
      default: break;
    }
    if (n.Tag() != "?") return "!!str";
    switch (ResolvePlain(n.Scalar())) {
      case PlainKind::Null: return "!!null";
      case PlainKind::Bool: return "!!bool";
      case PlainKind::Int: return "!!int";
      case PlainKind::Float: return "!!float";
      case PlainKind::Timestamp: return "!!timestamp";
      default: return "!!str";
    }
  }

  void typeError(const YAML::Node& n, const std::string& into) {
    std::string what = tagOf(n);
    if (n.Type() == YAML::NodeType::Scalar) {
      std::string value = n.Scalar();
      if (value.size() > 10) value = value.substr(0, 7) + "...";
      what += " `" + value + "`";
    }
    errors.push_back("line " + std::to_string(n.Mark().line + 1) + ": cannot unmarshal " + what + " into " + into);
  }

  std::string str(const YAML::Node& n) {
    visit();
    if (n.Type() == YAML::NodeType::Scalar) return n.Scalar();
    if (n.Type() == YAML::NodeType::Map || n.Type() == YAML::NodeType::Sequence) typeError(n, "string");
    return "";
  }

  bool boolean(const YAML::Node& n) {
    visit();
    if (n.Type() == YAML::NodeType::Null) return false;
    if (n.Type() == YAML::NodeType::Scalar) {
      const std::string& t = n.Scalar();
      if (n.Tag() == "?" && ResolvePlain(t) == PlainKind::Bool) return util::ToLower(t) == "true";
      for (const char* y : {"y", "Y", "yes", "Yes", "YES", "on", "On", "ON"}) {
        if (t == y) return true;
      }
      for (const char* f : {"n", "N", "no", "No", "NO", "off", "Off", "OFF"}) {
        if (t == f) return false;
      }
    }
    typeError(n, "bool");
    return false;
  }

  std::optional<bool> optionalBool(const YAML::Node& n) {
    if (n.Type() == YAML::NodeType::Null) return std::nullopt;
    return boolean(n);
  }

  int64_t integer(const YAML::Node& n) {
    visit();
    if (n.Type() == YAML::NodeType::Null) return 0;
    if (n.Type() == YAML::NodeType::Scalar && n.Tag() == "?") {
      const PlainKind k = ResolvePlain(n.Scalar());
      if (k == PlainKind::Int || k == PlainKind::Float) return toInt(n);
    }
    typeError(n, "int");
    return 0;
  }

  template <class F>
  void mapping(const YAML::Node& n, const char* into, F onKey) {
    visit();
    if (n.Type() == YAML::NodeType::Null) return;
    if (n.Type() != YAML::NodeType::Map) {
      typeError(n, into);
      return;
    }
    for (const auto& kv : n) onKey(keyText(kv.first), kv.second);
  }

  template <class T, class F>
  std::vector<T> list(const YAML::Node& n, const char* into, F item) {
    visit();
    std::vector<T> out;
    if (n.Type() == YAML::NodeType::Null) return out;
    if (n.Type() != YAML::NodeType::Sequence) {
      typeError(n, into);
      return out;
    }
    for (const auto& e : n) out.push_back(item(e));
    return out;
  }

  std::map<std::string, std::string> stringMap(const YAML::Node& n) {
    std::map<std::string, std::string> out;
    mapping(n, "map[string]string", [&](const std::string& k, const YAML::Node& v) { out[k] = str(v); });
    return out;
  }

  StepRef stepRef(const YAML::Node& n) {
    visit();
    StepRef r;
    if (n.Type() == YAML::NodeType::Null) return r;
    if (n.Type() != YAML::NodeType::Scalar) throw Fatal{"stage step ref must be an integer or string"};
    if (n.Tag() == "?") {
      const PlainKind k = ResolvePlain(n.Scalar());
      if (k == PlainKind::Int || k == PlainKind::Float) {
        r.Index = toInt(n);
        return r;
      }
    }
    r.ID = n.Scalar();
    return r;
  }

  InputValue inputValue(const YAML::Node& n) {
    visit();
    InputValue v;
    if (n.Type() == YAML::NodeType::Null) return v;
    if (n.Type() == YAML::NodeType::Scalar) {
      v.String = n.Scalar();
      return v;
    }
    if (n.Type() != YAML::NodeType::Map) {
      typeError(n, "map[string]interface {}");
      return v;
    }
    countNodes(n);
    v.IsComplex = true;
    if (const YAML::Node s = n["script"]; s) {
      v.Script = toString(s);
    } else if (const YAML::Node d = n["display"]; d) {
      v.Display = toString(d);
      if (const YAML::Node val = n["value"]; val) v.Value = toString(val);
    } else if (const YAML::Node dt = n["date_type"]; dt) {
      v.DateType = toString(dt);
      if (const YAML::Node dur = n["duration"]; dur) v.Duration = toInt(dur);
      if (const YAML::Node t = n["duration_type"]; t) v.DurationType = toString(t);
      if (const YAML::Node s2 = n["schedule"]; s2) v.Schedule = toString(s2);
    } else if (n.size() > 0) {
      for (const auto& kv : n) v.FieldMap[keyText(kv.first)] = toString(kv.second);
      v.String = mapToEncodedQuery(n);
      v.IsComplex = false;
    }
    return v;
  }

  std::map<std::string, InputValue> inputs(const YAML::Node& n) {
    std::map<std::string, InputValue> out;
    mapping(n, "map[string]InputValue", [&](const std::string& k, const YAML::Node& v) { out[k] = inputValue(v); });
    return out;
  }

  std::vector<StepDef> steps(const YAML::Node& n) {
    return list<StepDef>(n, "[]StepDef", [&](const YAML::Node& e) { return step(e); });
  }

  StepDef step(const YAML::Node& n) {
    StepDef s;
    mapping(n, "StepDef", [&](const std::string& k, const YAML::Node& v) {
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
      else if (k == "inputs") s.Inputs = inputs(v);
      else if (k == "then") s.Then = steps(v);
      else if (k == "else_if") {
        s.ElseIfs = list<ElseIfDef>(v, "[]ElseIfDef", [&](const YAML::Node& e) {
          ElseIfDef d;
          mapping(e, "ElseIfDef", [&](const std::string& ek, const YAML::Node& ev) {
            if (ek == "condition") d.Condition = str(ev);
            else if (ek == "inputs") d.Inputs = inputs(ev);
            else if (ek == "then") d.Then = steps(ev);
          });
          return d;
        });
      } else if (k == "else") s.Else = steps(v);
      else if (k == "do") s.Do = steps(v);
      else if (k == "catch") s.Catch = steps(v);
      else if (k == "branches") {
        s.Branches = list<std::vector<StepDef>>(v, "[][]StepDef", [&](const YAML::Node& b) { return steps(b); });
      }
    });
    return s;
  }

  std::vector<VariableDef> variables(const YAML::Node& n) {
    return list<VariableDef>(n, "[]VariableDef", [&](const YAML::Node& e) {
      VariableDef d;
      mapping(e, "VariableDef", [&](const std::string& k, const YAML::Node& v) {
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
      });
      return d;
    });
  }

  FlowMeta meta(const YAML::Node& n) {
    FlowMeta m;
    mapping(n, "FlowMeta", [&](const std::string& k, const YAML::Node& v) {
      if (k == "trigger_sys_id") m.TriggerSysID = str(v);
      else if (k == "top_level_try_uiid") m.TopLevelTryUIID = str(v);
      else if (k == "steps") {
        mapping(v, "map[string]StepMeta", [&](const std::string& sk, const YAML::Node& sv) {
          StepMeta sm;
          mapping(sv, "StepMeta", [&](const std::string& f, const YAML::Node& fv) {
            if (f == "sys_id") sm.SysID = str(fv);
            else if (f == "type") sm.Type = str(fv);
          });
          m.Steps[sk] = sm;
        });
      } else if (k == "containers") {
        mapping(v, "map[string]ContainerMeta", [&](const std::string& ck, const YAML::Node& cv) {
          ContainerMeta cm;
          mapping(cv, "ContainerMeta", [&](const std::string& f, const YAML::Node& fv) {
            if (f == "kind") cm.Kind = str(fv);
            else if (f == "uiid") cm.UIID = str(fv);
            else if (f == "sys_id") cm.SysID = str(fv);
            else if (f == "connected_to") cm.ConnectedTo = str(fv);
            else if (f == "parent_uiid") cm.ParentUIID = str(fv);
          });
          m.Containers[ck] = cm;
        });
      } else if (k == "inputs") m.Inputs = stringMap(v);
      else if (k == "outputs") m.Outputs = stringMap(v);
      else if (k == "variables") m.Variables = stringMap(v);
      else if (k == "stages") m.Stages = stringMap(v);
    });
    return m;
  }

  FlowDef flow(const YAML::Node& n) {
    FlowDef d;
    mapping(n, "FlowDef", [&](const std::string& k, const YAML::Node& v) {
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
        if (v.Type() == YAML::NodeType::Null) {
          d.Trigger.reset();
          return;
        }
        TriggerDef t;
        mapping(v, "TriggerDef", [&](const std::string& tk, const YAML::Node& tv) {
          if (tk == "type") t.Type = str(tv);
          else if (tk == "table") t.Table = str(tv);
          else if (tk == "conditions") t.Conditions = str(tv);
          else if (tk == "comment") t.Comment = str(tv);
        });
        d.Trigger = t;
      } else if (k == "inputs") d.Inputs = variables(v);
      else if (k == "outputs") d.Outputs = variables(v);
      else if (k == "variables") d.Variables = variables(v);
      else if (k == "stages") {
        d.Stages = list<StageDef>(v, "[]StageDef", [&](const YAML::Node& e) {
          StageDef st;
          mapping(e, "StageDef", [&](const std::string& sk, const YAML::Node& sv) {
            if (sk == "label") st.Label = str(sv);
            else if (sk == "value") st.Value = str(sv);
            else if (sk == "steps") {
              st.Steps = list<StepRef>(sv, "[]StepRef", [&](const YAML::Node& r) { return stepRef(r); });
            } else if (sk == "always_show") st.AlwaysShow = optionalBool(sv);
          });
          return st;
        });
      } else if (k == "steps") d.Steps = steps(v);
      else if (k == "_metadata") {
        if (v.Type() != YAML::NodeType::Null) d.Metadata = meta(v);
      }
    });
    return d;
  }

 private:
  // Counts the nodes under a value that is read as a whole, for the budget.
  void countNodes(const YAML::Node& n) {
    visit();
    if (n.IsMap()) {
      for (const auto& kv : n) countNodes(kv.second);
    } else if (n.IsSequence()) {
      for (const auto& e : n) countNodes(e);
    }
  }

  size_t budget_;
  size_t visits_ = 0;
};

}  // namespace

util::Result<FlowDef> Parse(std::string_view data) {
  try {
    const YAML::Node root = YAML::Load(std::string(data));
    Decoder dec(std::max(kMinVisitBudget, data.size() * kVisitsPerByte));
    FlowDef def = dec.flow(root);
    if (!dec.errors.empty()) {
      std::string msg = "yaml: unmarshal errors:";
      for (const auto& e : dec.errors) msg += "\n  " + e;
      return util::Error("parse YAML: " + msg);
    }
    return def;
  } catch (const Fatal& f) {
    return util::Error("parse YAML: " + f.message);
  } catch (const YAML::Exception& e) {
    std::string msg = e.msg;
    if (!e.mark.is_null()) msg = "line " + std::to_string(e.mark.line + 1) + ": " + msg;
    return util::Error("parse YAML: yaml: " + msg);
  } catch (const std::exception& e) {
    return util::Error(std::string("parse YAML: ") + e.what());
  }
}

util::Result<FlowDef> ParseFile(const std::string& path) {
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
  return Parse(data);
}

}  // namespace schema
