#include "convert/utf8_repair.h"

#include "util/text.h"

namespace convert {

namespace {
// Whether `s` is well-formed UTF-8.
bool isValidUTF8(const std::string& s);

constexpr int32_t kReplacementCharacter = 0xFFFD;

class Repairer {
 public:
  explicit Repairer(ExportNotes& notes) : notes_(notes) {}

  void flow(schema::FlowDef& d) {
    for (std::string* s : {&d.Schema, &d.SysID, &d.Name, &d.Type, &d.Status, &d.Description, &d.RunAs,
                           &d.Access, &d.Priority, &d.Scope}) {
      text(*s, "", "flow header");
    }
    if (d.Trigger) {
      for (std::string* s : {&d.Trigger->Type, &d.Trigger->Table, &d.Trigger->Conditions, &d.Trigger->Comment}) {
        text(*s, "", "trigger");
      }
    }
    for (auto* list : {&d.Inputs, &d.Outputs, &d.Variables}) {
      for (auto& v : *list) {
        for (std::string* s : {&v.Name, &v.Label, &v.Type, &v.Default, &v.Reference, &v.Help, &v.Hint}) {
          text(*s, "", "variable " + v.Name);
        }
      }
    }
    for (auto& st : d.Stages) {
      text(st.Label, "", "stage");
      text(st.Value, "", "stage");
      for (auto& r : st.Steps) text(r.ID, "", "stage " + st.Value);
    }
    steps(d.Steps);
    if (d.Metadata) metadata(*d.Metadata);
  }

 private:
  void text(std::string& s, const std::string& step, const std::string& input) {
    if (isValidUTF8(s)) return;
    std::string fixed;
    for (size_t i = 0; i < s.size();) {
      size_t len = 0;
      const int32_t cp = util::DecodeRune(s, i, len);
      util::AppendRune(fixed, cp < 0 ? kReplacementCharacter : cp);
      i += len;
    }
    s = std::move(fixed);
    notes_.push_back({step, input, "bytes that are not UTF-8 are written as U+FFFD"});
  }
  void text(util::SparseString& s, const std::string& step, const std::string& input) {
    if (isValidUTF8(s)) return;
    std::string fixed = s;
    text(fixed, step, input);
    s = std::move(fixed);
  }

  template <class V, class F>
  void keyedMap(std::map<std::string, V>& m, const std::string& step, F&& value) {
    std::map<std::string, V> out;
    for (auto& [key, v] : m) {
      std::string k = key;
      text(k, step, k);
      value(v, k);
      out[k] = std::move(v);
    }
    m = std::move(out);
  }

  void inputs(std::map<std::string, schema::InputValue>& in, const std::string& step) {
    keyedMap(in, step, [&](schema::InputValue& v, const std::string& key) {
      text(v.String, step, key);
      for (util::SparseString* s : {&v.Display, &v.Value, &v.Script, &v.DateType, &v.DurationType, &v.Schedule}) {
        text(*s, step, key);
      }
      if (!v.FieldMap.empty()) {
        keyedMap(v.FieldMap.edit(), step, [&](std::string& fv, const std::string&) { text(fv, step, key); });
      }
    });
  }

  void steps(std::vector<schema::StepDef>& list) {
    for (auto& s : list) {
      text(s.Name, s.Name, "name");
      const std::string step = s.Name;
      for (std::string* f : {&s.ID, &s.UUID, &s.Comment}) text(*f, step, "");
      text(s.TypeText, step, "");
      inputs(s.Inputs, step);
      steps(s.Then);
      for (auto& e : s.ElseIfs) {
        text(e.Condition, step, "else_if condition");
        inputs(e.Inputs, step);
        steps(e.Then);
      }
      steps(s.Else);
      steps(s.Do);
      steps(s.Catch);
      for (auto& b : s.Branches) steps(b);
    }
  }

  void metadata(schema::FlowMeta& m) {
    text(m.UpdatedOn, "", "_metadata");
    text(m.UpdatedBy, "", "_metadata");
    text(m.TriggerSysID, "", "_metadata");
    text(m.TopLevelTryUIID, "", "_metadata");
    keyedMap(m.Steps, "", [&](schema::StepMeta& s, const std::string&) {
      text(s.SysID, "", "_metadata");
      text(s.Type, "", "_metadata");
    });
    keyedMap(m.Containers, "", [&](schema::ContainerMeta& c, const std::string&) {
      for (std::string* s : {&c.Kind, &c.UIID, &c.SysID, &c.ConnectedTo, &c.ParentUIID}) text(*s, "", "_metadata");
    });
    for (auto* table : {&m.Inputs, &m.Outputs, &m.Variables, &m.Stages}) {
      keyedMap(*table, "", [&](std::string& v, const std::string&) { text(v, "", "_metadata"); });
    }
  }

  ExportNotes& notes_;
};

}  // namespace

namespace {

bool isValidUTF8(const std::string& s) {
  for (size_t i = 0; i < s.size();) {
    size_t len = 0;
    if (util::DecodeRune(s, i, len) < 0) return false;
    i += len;
  }
  return true;
}

}  // namespace

void repairInvalidUTF8(schema::FlowDef& def, ExportNotes& notes) { Repairer(notes).flow(def); }

}  // namespace convert
