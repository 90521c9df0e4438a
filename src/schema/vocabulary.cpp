/*
 * Holds the fixed names for triggers, actions, inputs, variable types and condition operators, and
 * translates between document spellings and internal ones. One builder fills the tables in a
 * single run, and the lookups read them through a shared constant reference. The reverse tables
 * for export are derived from the same rows as the forward ones, so the two directions cannot
 * drift apart. The pattern checks and the key listing work on their arguments alone and need no
 * table.
 */
#include "schema/vocabulary.h"

#include <type_traits>
#include <vector>

#include "util/sys_id.h"
#include "util/text.h"

namespace schema {

namespace {

Vocabulary build() {
  Vocabulary v;
  // One row feeds five tables in the loop below, so a new trigger needs a single new row. The
  // document name and the internal key may differ, as in "inbound_email" and "email".
  struct Trigger {
    const char *name, *key, *label, *definition;
    bool tableRequired;
  };
  const Trigger triggers[] = {
      {"record_created", "record_create", "Created_1", "798916a0c31322002841b63b12d3ae7c", true},
      {"record_updated", "record_update", "Updated_1", "bb695e60c31322002841b63b12d3aea5", true},
      {"record_created_or_updated", "record_create_or_update", "Created or Updated_1",
       "a45d9180c32222002841b63b12d3aea7", true},
      {"daily", "daily", "Daily_1", "89142dc0c32222002841b63b12d3ae8a", false},
      {"monthly", "monthly", "Monthly_1", "2ca52504c32222002841b63b12d3ae4a", false},
      {"weekly", "weekly", "Weekly_1", "cf352104c32222002841b63b12d3ae1f", false},
      {"repeat", "repeat", "Repeat_1", "f63f0d94c32222002841b63b12d3aeed", false},
      {"run_once", "run_once", "Run_1", "0a76e504c32222002841b63b12d3aeac", false},
      {"service_catalog", "service_catalog", "Service Catalog_1", "c43a1011c36813002841b63b12d3ae15", false},
      {"inbound_email", "email", "Inbound Email_1", "6f0180400b320300f4eb8bf637673ad4", false},
      {"knowledge_management", "knowledge_management", "Knowledge Management_1", "9bdb2c0483331210730e5b43c22bc071",
       false},
      {"remote_table_query", "remote_table_query", "Remote Table Query_1", "778cf3bf37232110aba6473174924b7c", false},
      {"sla_task", "sla_task", "SLA Task_1", "f5ce00a873723300d70877186bf6a759", false},
  };
  for (const auto& t : triggers) {
    v.triggerAliases[t.name] = t.key;
    v.triggerLabels[t.key] = t.label;
    v.triggerDefinitionIDs[t.key] = t.definition;
    // Both spellings go in, so the test gives the same answer before and after
    // ResolveTriggerAlias: "record_created" and "record_create" are both found.
    if (t.tableRequired) {
      v.tableRequiredTriggers.insert(t.name);
      v.tableRequiredTriggers.insert(t.key);
    }
    // Needs keys that are unique among the rows; with a shared key the later row would replace the
    // earlier one here.
    v.triggerAliasByKey[t.key] = t.name;
  }
  v.actionAliases = {
      {"lookup_record", "Look Up Record"},
      {"create_record", "Create Record"},
      {"update_record", "Update Record"},
      {"delete_record", "Delete Record"},
      {"send_email", "Send Email"},
      {"send_notification", "Send Notification"},
      {"create_event", "Create Event"},
      {"ask_for_approval", "Ask for Approval"},
      {"run_script", "Run Script"},
      {"log", "Log"},
      {"create_task", "Create Task"},
      {"update_fields", "Update Field Values"},
      {"update_multiple", "Update Multiple Records"},
      {"wait_for_condition", "Wait For Condition"},
      {"power_shell", "PowerShell"},
      {"rest_step", "REST Step"},
      {"create_or_update", "Create or Update Record"},
      {"update_from_data", "Update Record from Flow Data"},
  };
  // Runs after actionAliases is filled, as it inverts that table. A search must lower-case the
  // name first: "Look Up Record" is stored as "look up record".
  for (const auto& [alias, name] : v.actionAliases) v.actionAliasByName[util::ToLower(name)] = alias;
  // The part before the dot is the ServiceNow action name in its exact case, not the alias. It is
  // needed because the same alias differs by action: "table" means "table_name" for Create Record
  // but "task_table" for Create Task.
  v.inputAliases = {
      {"Create Record.table", "table_name"},
      {"Update Record.table", "table_name"},
      {"Create Task.table", "task_table"},
      {"Create Task.values", "field_values"},
      {"Log.message", "log_message"},
      {"Log.level", "log_level"},
      {"Log.log_level", "log_level"},
      {"Send Email.to", "ah_to"},
      {"Send Email.subject", "ah_subject"},
      {"Send Email.body", "ah_body"},
      {"Send Email.cc", "ah_cc"},
      {"Send Email.bcc", "ah_bcc"},
      {"Send Email.table", "table_name"},
      {"Send Notification.table", "table_name"},
  };
  v.variableTypes = {
      "string",     "integer",         "boolean",      "decimal",        "float",           "reference",
      "table_name", "glide_date_time", "glide_date",   "html",           "journal",         "journal_input",
      "url",        "email",           "phone_number", "script",         "conditions",      "document_id",
      "choice",     "currency",        "price",        "sys_class_name", "translated_text", "ip_addr"};
  // The set compares case exactly, so "LIKE" and "like" are separate entries and "Like" is not
  // found.
  v.conditionOperators = {
      "=",           "!=",         ">",           "<",           ">=",           "<=",       "LIKE",     "NOT LIKE",
      "NOTLIKE",     "STARTSWITH", "ENDSWITH",    "IN",          "NOT IN",       "NOTIN",    "ISEMPTY",  "ISNOTEMPTY",
      "VALCHANGES",  "ANYTHING",   "EMPTYSTRING", "CHANGESFROM", "CHANGESTO",    "GT_FIELD", "LT_FIELD", "BETWEEN",
      "SAMEAS",      "NSAMEAS",    "DYNAMIC",     "is empty",    "is not empty", "changes",  "like",     "not like",
      "starts with", "ends with",  "in",          "not in",      "between",      "same as"};
  return v;
}

}  // namespace

// The tables are built on the first call. C++ runs the initialisation of a local static once, even
// when several threads make that first call together.
const Vocabulary& Vocab() {
  static const Vocabulary v = build();
  return v;
}

// An unknown name also comes back unchanged, so the result alone does not show that the trigger
// exists.
std::string ResolveTriggerAlias(const std::string& name) {
  auto it = Vocab().triggerAliases.find(name);
  return it == Vocab().triggerAliases.end() ? name : it->second;
}

// Scans the forward table for an entry with this action's prefix and this value: "Create Task"
// with "field_values" gives "values". The action must be in its ServiceNow spelling, since the
// comparison is exact.
std::optional<std::string> ReverseInputName(const std::string& action, const std::string& input) {
  if (action.empty()) return std::nullopt;
  const std::string prefix = action + ".";
  // The map is searched in key order, so for the Log action's "log_level" the
  // alias "level" is always the one returned.
  for (const auto& [key, value] : Vocab().inputAliases) {
    // The value alone is not enough, as "table_name" belongs to several actions. The size test
    // keeps the returned alias from being empty.
    if (value == input && key.size() > prefix.size() && util::StartsWith(key, prefix)) {
      return key.substr(prefix.size());
    }
  }
  return std::nullopt;
}

// Compares plain ASCII ranges, so the locale has no influence. "step_1" passes, while "1step",
// "_a", "Step" and the empty string fail.
bool MatchesNamePattern(std::string_view s) {
  if (s.empty() || !(s[0] >= 'a' && s[0] <= 'z')) return false;
  for (const char c : s) {
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
  }
  return true;
}

bool MatchesSysIDPattern(std::string_view s) { return util::IsSysID(s); }

template <class Container>
std::string SortedKeys(const Container& c) {
  std::vector<std::string> keys;
  for (const auto& entry : c) {
    // A set's element is the key itself, a map's is a pair. The branch must be constexpr, because
    // entry.first would not compile for a string.
    if constexpr (std::is_same_v<typename Container::value_type, std::string>) {
      keys.push_back(entry);
    } else {
      keys.push_back(entry.first);
    }
  }
  return util::Join(keys, ", ");  // std::map and std::set iterate in byte order
}

// The template body is visible in this source file alone, so other sources can link just the
// instantiations named here. Another container type needs its own line.
template std::string SortedKeys(const std::map<std::string, std::string>&);
template std::string SortedKeys(const std::set<std::string>&);

}  // namespace schema
