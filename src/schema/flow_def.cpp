/*
 * Implements the record helpers that the reader calls while filling a definition, storing key
 * positions and settling which type key a step keeps. It also counts steps through the nested
 * lists and answers which schema names are accepted.
 */
#include "schema/flow_def.h"

#include "util/text.h"

namespace schema {

void KeyPlaces::Set(std::string_view key, SourcePos pos) {
  for (auto& [k, at] : places_) {
    if (k == key) {
      at = pos;
      return;
    }
  }
  places_.emplace_back(std::string(key), pos);
}

SourcePos KeyPlaces::Of(std::string_view key, SourcePos otherwise) const {
  for (const auto& [k, at] : places_) {
    if (k == key) return at;
  }
  return otherwise;
}

void StepDef::SetType(StepType type, std::string text) {
  // Clearing first keeps AddTypeKey from counting the replaced type as an extra key.
  OtherTypeKeys = 0;
  Type = StepType::None;
  TypeText.clear();
  AddTypeKey(type, std::move(text));
}

void StepDef::AddTypeKey(StepType type, std::string text) {
  if (type == StepType::None || text.empty()) return;
  if (Type != StepType::None) {
    ++OtherTypeKeys;
    // The lower enum value wins in whatever order keys arrive: with type 3 held, adding 5 only
    // raises the count, while adding 2 raises it and takes over type and text.
    if (Type < type) return;
  }
  Type = type;
  TypeText = std::move(text);
}

int CountSteps(const std::vector<StepDef>& steps) {
  int n = static_cast<int>(steps.size());
  for (const auto& s : steps) {
    // Else-if entries and branches are not steps themselves, only their contents count: an if with
    // two steps in Then and one in Else makes 4.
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
