#include "convert/read_back.h"

#include <tuple>

namespace convert {

namespace {

constexpr const char* kChanged = "does not read back as it was written";

// The fields of an input value that its written form carries.
auto writtenForm(const schema::InputValue& v) {
  using Fields = std::map<std::string, std::string>;
  if (!v.FieldMap.empty()) return std::make_tuple(0, std::string(), std::string(), std::string(), v.FieldMap.map());
  const schema::InputForms& f = v.Forms.get();
  if (v.IsComplex && !f.Script.empty()) return std::make_tuple(1, f.Script, std::string(), std::string(), Fields());
  if (v.IsComplex && (!f.Display.empty() || !f.Value.empty())) {
    return std::make_tuple(2, f.Display, f.Value, std::string(), Fields());
  }
  if (v.IsComplex && !f.DateType.empty()) {
    return std::make_tuple(3, f.DateType, std::to_string(f.Duration) + "\n" + f.DurationType, f.Schedule, Fields());
  }
  return std::make_tuple(4, v.String, std::string(), std::string(), Fields());
}

class Comparer {
 public:
  ExportNotes notes;

  void flow(const schema::FlowDef& a, const schema::FlowDef& b) {
    const bool header = std::tie(a.Schema, a.SysID, a.Name, a.Type, a.Status, a.Description, a.RunAs, a.Access,
                                 a.Priority, a.Active, a.Scope) ==
                        std::tie(b.Schema, b.SysID, b.Name, b.Type, b.Status, b.Description, b.RunAs, b.Access,
                                 b.Priority, b.Active, b.Scope);
    if (!header) add("", "flow header");
    if (a.Trigger.has_value() != b.Trigger.has_value() ||
        (a.Trigger && std::tie(a.Trigger->Type, a.Trigger->Table, a.Trigger->Conditions, a.Trigger->Comment) !=
                          std::tie(b.Trigger->Type, b.Trigger->Table, b.Trigger->Conditions, b.Trigger->Comment))) {
      add("", "trigger");
    }
    variables(a.Inputs, b.Inputs, "inputs");
    variables(a.Outputs, b.Outputs, "outputs");
    variables(a.Variables, b.Variables, "variables");
    if (!stagesEqual(a.Stages, b.Stages)) add("", "stages");
    steps(a.Steps, b.Steps, "");
    if (!metadataEqual(a.Metadata, b.Metadata)) add("", "_metadata");
  }

 private:
  void add(const std::string& step, const std::string& input) { notes.push_back({step, input, kChanged}); }

  void variables(const std::vector<schema::VariableDef>& a, const std::vector<schema::VariableDef>& b,
                 const char* what) {
    auto key = [](const schema::VariableDef& v) {
      return std::tie(v.Name, v.Label, v.Type, v.Mandatory, v.Default, v.Reference, v.MaxLength, v.Array, v.Help,
                      v.Hint);
    };
    bool same = a.size() == b.size();
    for (size_t i = 0; same && i < a.size(); ++i) same = key(a[i]) == key(b[i]);
    if (!same) add("", what);
  }

  static bool stagesEqual(const std::vector<schema::StageDef>& a, const std::vector<schema::StageDef>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
      if (std::tie(a[i].Label, a[i].Value, a[i].AlwaysShow) != std::tie(b[i].Label, b[i].Value, b[i].AlwaysShow) ||
          a[i].Steps.size() != b[i].Steps.size()) {
        return false;
      }
      for (size_t k = 0; k < a[i].Steps.size(); ++k) {
        const auto& x = a[i].Steps[k];
        const auto& y = b[i].Steps[k];
        if (x.ID != y.ID || (x.ID.empty() && x.Index != y.Index)) return false;
      }
    }
    return true;
  }

  static bool metadataEqual(const std::optional<schema::FlowMeta>& a, const std::optional<schema::FlowMeta>& b) {
    if (a.has_value() != b.has_value()) return false;
    if (!a) return true;
    auto stepKey = [](const schema::StepMeta& s) { return std::tie(s.SysID, s.Type); };
    auto containerKey = [](const schema::ContainerMeta& c) {
      return std::tie(c.Kind, c.UIID, c.SysID, c.ConnectedTo, c.ParentUIID);
    };
    if (a->Steps.size() != b->Steps.size() || a->Containers.size() != b->Containers.size()) return false;
    for (auto i = a->Steps.begin(), j = b->Steps.begin(); i != a->Steps.end(); ++i, ++j) {
      if (i->first != j->first || stepKey(i->second) != stepKey(j->second)) return false;
    }
    for (auto i = a->Containers.begin(), j = b->Containers.begin(); i != a->Containers.end(); ++i, ++j) {
      if (i->first != j->first || containerKey(i->second) != containerKey(j->second)) return false;
    }
    return std::tie(a->UpdatedOn, a->UpdatedBy, a->TriggerSysID, a->TopLevelTryUIID, a->Inputs, a->Outputs,
                    a->Variables, a->Stages) ==
           std::tie(b->UpdatedOn, b->UpdatedBy, b->TriggerSysID, b->TopLevelTryUIID, b->Inputs, b->Outputs,
                    b->Variables, b->Stages);
  }

  void inputs(const std::map<std::string, schema::InputValue>& a, const std::map<std::string, schema::InputValue>& b,
              const std::string& step) {
    for (const auto& [key, value] : a) {
      const auto it = b.find(key);
      if (it == b.end() || writtenForm(value) != writtenForm(it->second)) add(step, key);
    }
    for (const auto& [key, value] : b) {
      if (!a.count(key)) add(step, key);
    }
  }

  void steps(const std::vector<schema::StepDef>& a, const std::vector<schema::StepDef>& b, const std::string& parent) {
    if (a.size() != b.size()) {
      add(parent, "nested steps");
      return;
    }
    for (size_t i = 0; i < a.size(); ++i) step(a[i], b[i]);
  }

  void step(const schema::StepDef& a, const schema::StepDef& b) {
    auto fields = [](const schema::StepDef& s) {
      return std::tie(s.ID, s.UUID, s.Comment, s.Type, s.OtherTypeKeys, s.TypeText, s.Name);
    };
    if (fields(a) != fields(b)) add(a.Name, "");
    inputs(a.Inputs, b.Inputs, a.Name);
    steps(a.Then, b.Then, a.Name);
    if (a.ElseIfs.size() != b.ElseIfs.size()) {
      add(a.Name, "else_if");
    } else {
      for (size_t i = 0; i < a.ElseIfs.size(); ++i) {
        if (a.ElseIfs[i].Condition != b.ElseIfs[i].Condition) add(a.Name, "else_if condition");
        inputs(a.ElseIfs[i].Inputs, b.ElseIfs[i].Inputs, a.Name);
        steps(a.ElseIfs[i].Then, b.ElseIfs[i].Then, a.Name);
      }
    }
    steps(a.Else, b.Else, a.Name);
    steps(a.Do, b.Do, a.Name);
    steps(a.Catch, b.Catch, a.Name);
    if (a.Branches.size() != b.Branches.size()) {
      add(a.Name, "branches");
    } else {
      for (size_t i = 0; i < a.Branches.size(); ++i) steps(a.Branches[i], b.Branches[i], a.Name);
    }
  }
};

}  // namespace

ExportNotes CompareReadBack(const schema::FlowDef& written, const schema::FlowDef& readBack) {
  Comparer c;
  c.flow(written, readBack);
  return c.notes;
}

}  // namespace convert
