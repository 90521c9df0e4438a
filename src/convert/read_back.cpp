/*
 * Compares two flow definitions and gathers one note per difference found. Comparer::flow checks
 * the header, trigger, variables, stages and metadata as whole records, then goes down the two
 * step trees side by side through steps and step, which call each other. All methods add to the
 * same notes list, which CompareReadBack returns; an empty list means that no difference was
 * found. Input values are reduced by writtenForm first, so differences that the written text
 * cannot carry are not reported.
 */
#include "convert/read_back.h"

#include <tuple>

namespace convert {

namespace {

constexpr const char* kChanged = "does not read back as it was written";

// The fields of an input value that its written form carries.
auto writtenForm(const schema::InputValue& v) {
  using Fields = std::map<std::string, std::string>;
  // The order of these tests decides which form counts when a value has several: field map,
  // script, display and value, date, plain string. The leading number keeps the forms apart, so a
  // script and a plain string with the same text still differ. Every return must build the same
  // tuple type, hence the empty fillers.
  if (!v.FieldMap.empty()) return std::make_tuple(0, std::string(), std::string(), std::string(), v.FieldMap.map());
  const schema::InputForms& f = v.Forms.get();
  if (v.IsComplex && !f.Script.empty()) return std::make_tuple(1, f.Script, std::string(), std::string(), Fields());
  if (v.IsComplex && (!f.Display.empty() || !f.Value.empty())) {
    return std::make_tuple(2, f.Display, f.Value, std::string(), Fields());
  }
  if (v.IsComplex && !f.DateType.empty()) {
    // Number and unit share one slot, joined by a line break: a duration of 3 with the type "x"
    // becomes "3\nx".
    return std::make_tuple(3, f.DateType, std::to_string(f.Duration) + "\n" + f.DurationType, f.Schedule, Fields());
  }
  return std::make_tuple(4, v.String, std::string(), std::string(), Fields());
}

class Comparer {
 public:
  ExportNotes notes;

  void flow(const schema::FlowDef& a, const schema::FlowDef& b) {
    // The records compare every field they have (schema/flow_def.h).
    if (static_cast<const schema::FlowHeader&>(a) != b) add("", "flow header");
    if (a.Trigger != b.Trigger) add("", "trigger");
    if (a.Inputs != b.Inputs) add("", "inputs");
    if (a.Outputs != b.Outputs) add("", "outputs");
    if (a.Variables != b.Variables) add("", "variables");
    if (a.Stages != b.Stages) add("", "stages");
    steps(a.Steps, b.Steps, "");
    if (a.Metadata != b.Metadata) add("", "_metadata");
  }

 private:
  void add(const std::string& step, const std::string& input) { notes.push_back({step, input, kChanged}); }

  void inputs(const schema::StepInputs& a, const schema::StepInputs& b, const std::string& step) {
    // The first loop finds inputs that are missing or changed, the second those that were added. A
    // key present on both sides is looked at only in the first, so it is noted at most once.
    for (const auto& [key, value] : a) {
      const auto it = b.find(key);
      if (it == b.end() || writtenForm(value) != writtenForm(it->second)) add(step, key);
    }
    for (const auto& [key, value] : b) {
      if (!a.count(key)) add(step, key);
    }
  }

  void steps(const std::vector<schema::StepDef>& a, const std::vector<schema::StepDef>& b, const std::string& parent) {
    // Lists of different length are not paired by position, since one lost step would make every
    // later pair look changed. One note under the parent stands for the whole list; at the top
    // level the parent is empty.
    if (a.size() != b.size()) {
      add(parent, "nested steps");
      return;
    }
    for (size_t i = 0; i < a.size(); ++i) step(a[i], b[i]);
  }

  void step(const schema::StepDef& a, const schema::StepDef& b) {
    auto fields = [](const schema::StepDef& s) {
      // Ties references, so the fields are compared without being copied. A new plain field of
      // StepDef has to be added here to be checked.
      return std::tie(s.ID, s.UUID, s.Comment, s.Type, s.OtherTypeKeys, s.TypeText, s.Name);
    };
    // Several changed fields give a single note with no input name. The step is named as in the
    // written document, even if the name itself changed.
    if (fields(a) != fields(b)) add(a.Name, "");
    inputs(a.Inputs, b.Inputs, a.Name);
    steps(a.Then, b.Then, a.Name);
    // A different number of entries gives one note and skips their content, as steps does for
    // lists.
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
