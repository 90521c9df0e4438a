#include "schema/flow_def.h"

#include "util/text.h"

namespace schema {

namespace {
struct TypeKey {
  const char* name;
  util::SparseString StepDef::*field;
};
const TypeKey kTypeKeys[] = {
    {"action", &StepDef::Action},
    {"subflow", &StepDef::Subflow},
    {"if", &StepDef::If},
    {"for_each", &StepDef::ForEach},
    {"do_until", &StepDef::DoUntil},
    {"parallel", &StepDef::Parallel},
    {"try", &StepDef::Try},
    {"wait", &StepDef::Wait},
    {"decision", &StepDef::Decision},
    {"end", &StepDef::End},
    {"set_flow_variables", &StepDef::SetFlowVariables},
    {"assign_outputs", &StepDef::AssignOutputs},
};
}  // namespace

std::string StepDef::StepType() const {
  for (const auto& k : kTypeKeys) {
    if (!(this->*k.field).empty()) return k.name;
  }
  return "";
}

int StepDef::TypeKeyCount() const {
  int n = 0;
  for (const auto& k : kTypeKeys) n += (this->*k.field).empty() ? 0 : 1;
  return n;
}

int CountSteps(const std::vector<StepDef>& steps) {
  int n = static_cast<int>(steps.size());
  for (const auto& s : steps) {
    n += CountSteps(s.Then);
    for (const auto& e : s.ElseIfs) n += CountSteps(e.Then);
    n += CountSteps(s.Else) + CountSteps(s.Do) + CountSteps(s.Catch);
    for (const auto& b : s.Branches) n += CountSteps(b);
  }
  return n;
}

namespace {

// The versions of the document format this program reads.
struct SchemaVersion {
  std::string Name, Date, Description;
};

const std::vector<SchemaVersion>& schemaVersions() {
  static const std::vector<SchemaVersion> versions = {
      {"nebula", "2026-02-25", "Initial versioned schema \xe2\x80\x94 baseline format"},
  };
  return versions;
}

}  // namespace

bool SchemaSupported(std::string_view name) {
  for (const auto& v : schemaVersions()) {
    if (v.Name == name) return true;
  }
  return false;
}

std::string schemaNames() {
  std::vector<std::string> names;
  for (const auto& v : schemaVersions()) names.push_back(v.Name);
  return util::Join(names, ", ");
}

}  // namespace schema
