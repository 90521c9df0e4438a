/*
 * Multiplies one template flow into many by copying its row and the rows that belong to it under
 * new ids. AddGeneratedFlows first collects the rows and ids of the template, then for each copy
 * maps every id through GeneratedID and rewrites the rows with remapped, so references within a
 * copy stay within it.
 */
#include "generated_flows.h"

#include <cstdio>
#include <set>

#include "rows.h"

namespace fake {

namespace {

// The fields by which a row belongs to a flow or to its snapshot.
constexpr const char* kOwnerFields[] = {"flow", "parent_flow", "model_id"};

bool ownedBy(const nlohmann::json& row, const std::set<std::string>& owners) {
  for (const char* f : kOwnerFields) {
    if (owners.count(FieldOf(row, f).first) > 0) return true;
  }
  return false;
}

// The row with every field that holds one of the mapped ids pointing to its copy.
nlohmann::json remapped(const nlohmann::json& row, const std::map<std::string, std::string>& ids) {
  nlohmann::json out = row;
  for (auto it = out.begin(); it != out.end(); ++it) {
    if (it->is_string()) {
      // Only a field that is exactly one id is replaced; an id inside a longer text stays, and so
      // do references to records outside the flow.
      if (auto m = ids.find(it->get<std::string>()); m != ids.end()) *it = m->second;
    } else if (it->is_object() && it->contains("value") && (*it)["value"].is_string()) {
      if (auto m = ids.find((*it)["value"].get<std::string>()); m != ids.end()) (*it)["value"] = m->second;
    }
  }
  return out;
}

}  // namespace

// Copy 1 begins with a0000001 and copy 26 with a000001a. The original needs at least eight
// characters, or substr throws.
std::string GeneratedID(int n, const std::string& original) {
  char prefix[9];
  std::snprintf(prefix, sizeof prefix, "%08x", 0xa0000000u + static_cast<unsigned>(n));
  return prefix + original.substr(8);
}

void AddGeneratedFlows(std::map<std::string, nlohmann::json>& tables, int count) {
  const std::string tmpl = kGeneratedTemplateFlow;
  const nlohmann::json* flowRow = nullptr;
  for (const auto& r : tables["sys_hub_flow"]) {
    if (FieldOf(r, "sys_id").first == tmpl) flowRow = &r;
  }
  if (flowRow == nullptr || count <= 0) return;
  const nlohmann::json flow = *flowRow;  // the table grows below
  std::set<std::string> owners{tmpl};
  for (const char* f : {"latest_snapshot", "master_snapshot"}) {
    if (const std::string id = FieldOf(flow, f).first; !id.empty()) owners.insert(id);
  }
  // The template's own rows, table by table.
  std::map<std::string, std::vector<nlohmann::json>> owned;
  // Wider than owners: it also holds the ids of the owned rows, so that references between steps
  // are mapped too, while ownership is decided by the flow and its snapshots alone.
  std::set<std::string> ownedIDs = owners;
  for (const auto& [table, rows] : tables) {
    // The flow's own row is copied separately below, because its name and scope change.
    if (table == "sys_hub_flow") continue;
    for (const auto& r : rows) {
      if (!ownedBy(r, owners)) continue;
      owned[table].push_back(r);
      ownedIDs.insert(FieldOf(r, "sys_id").first);
    }
  }
  for (int n = 1; n <= count; ++n) {
    std::map<std::string, std::string> ids;
    for (const auto& id : ownedIDs) ids[id] = GeneratedID(n, id);
    nlohmann::json copy = remapped(flow, ids);
    char name[64];
    std::snprintf(name, sizeof name, "Generated Flow %03d", n);
    copy["name"] = name;
    copy["sys_scope"] = {{"value", kGeneratedScopeID}, {"display_value", kGeneratedScopeName}};
    tables["sys_hub_flow"].push_back(std::move(copy));
    // Reads the rows collected before the loop, so copies are not copied again as the tables grow.
    for (const auto& [table, rows] : owned) {
      for (const auto& r : rows) tables[table].push_back(remapped(r, ids));
    }
  }
  // One scope row serves all copies, so it is added once, after the loop.
  tables["sys_scope"].push_back(
      {{"sys_id", kGeneratedScopeID}, {"scope", kGeneratedScope}, {"name", kGeneratedScopeName}});
}

}  // namespace fake
