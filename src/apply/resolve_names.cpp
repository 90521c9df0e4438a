/*
 * Finds the instance records behind the actions, flow logic and subflows a layout names, and reads
 * the inputs of the actions and the trigger. Each distinct text is looked up once, in batched
 * queries, and the rows are then matched back to the texts in memory. Missing names are collected
 * over all three kinds and reported together, while a failed lookup ends the run at once. Inputs
 * are read only after every name was found, since they are fetched by the ids found before.
 */
#include "apply/resolve_names.h"

#include <algorithm>
#include <set>
#include <vector>

#include "schema/nearest_name.h"
#include "schema/vocabulary.h"
#include "sn/fetchers.h"
#include "sn/name_list.h"
#include "sn/records.h"
#include "sn/table_query.h"
#include "util/sys_id.h"
#include "util/text.h"

namespace apply {

namespace {

// Names per query: keeps the request's address short.
constexpr size_t kNamesPerQuery = 50;

// The first step that names each wanted text, for messages.
struct Want {
  // The text as it was asked for; it is also the key its result is stored under.
  std::string text;
  // Points into the layout's steps, so the layout must outlive the wants. missingLine needs it
  // set.
  const PlacedStep* step = nullptr;
};

// A text usable inside an IN list: the Table API splits the list at commas.
bool listable(const std::string& s) {
  // A caret separates conditions in an encoded query, so a text holding one would cut its clause
  // short.
  return !s.empty() && s.find(',') == std::string::npos && s.find('^') == std::string::npos;
}

// Clauses are joined with OR and sent 50 at a time: 120 clauses make three queries of 50, 50 and
// 20. An empty list sends none and gives no rows. The first failing batch drops the rows already
// read.
template <class T>
util::Result<std::vector<T>> queryBatches(const util::Context& ctx, const sn::Client& client, const std::string& table,
                                          const std::vector<std::string>& clauses) {
  std::vector<T> rows;
  for (size_t i = 0; i < clauses.size(); i += kNamesPerQuery) {
    std::vector<std::string> part(
        clauses.begin() + static_cast<std::ptrdiff_t>(i),
        clauses.begin() + static_cast<std::ptrdiff_t>(std::min(clauses.size(), i + kNamesPerQuery)));
    auto got = sn::query<T>(ctx, client, table, {{"sysparm_query", util::Join(part, "^OR")}});
    if (!got) return got.error().Wrap("look up " + table);
    for (auto& r : *got) rows.push_back(std::move(r));
  }
  return rows;
}

std::string where(const PlacedStep& s) {
  std::string w = s.path;
  if (s.pos.line > 0) w += " (line " + std::to_string(s.pos.line) + ")";
  return w;
}

// The names a table holds, to find the closest to one that is missing;
// none when they cannot be read (the missing name is reported either way).
template <class T>
std::vector<std::string> candidateNames(const util::Context& ctx, const sn::Client& client, const std::string& table,
                                        const std::string& query) {
  auto names = sn::ListNames<T>(ctx, client, table, query);
  return names ? std::move(*names) : std::vector<std::string>{};
}

// One problem is the whole message. With more, a line with their number comes first and each
// problem follows, indented, on its own line.
util::Error missing(const std::vector<std::string>& lines) {
  std::string msg =
      lines.size() == 1 ? lines.front() : std::to_string(lines.size()) + " names are not on the instance:";
  if (lines.size() > 1) {
    for (const auto& l : lines) msg += "\n  " + l;
  }
  return util::Error(msg);
}

std::string missingLine(const Want& w, const char* what, const std::string& closest) {
  std::string line = where(*w.step) + ": " + what + " " + util::Quote(w.text) + " is not on the instance";
  if (!closest.empty()) line += "; the closest it has is " + util::Quote(closest);
  return line;
}

// The inputs of every action found, as the reader reads them: one batched
// query over the definitions and the snapshots their steps run.
util::Status readActionInputs(const util::Context& ctx, const sn::Client& client, ResolvedNames& names) {
  std::vector<std::string> models;
  std::set<std::string> seen;
  for (const auto& [definition, snapshot] : names.actionSnapshots) {
    // An action without a snapshot carries its own sys_id in that place, so both ids can be equal;
    // `seen` keeps such an id from being asked for twice.
    for (const std::string* id : {&snapshot, &definition}) {
      if (!id->empty() && seen.insert(*id).second) models.push_back(*id);
    }
  }
  if (models.empty()) return {};
  auto rows = sn::FetchActionInputsCtx(ctx, client, models);
  if (!rows) return rows.error().Wrap("look up the inputs of the actions");
  std::map<std::string, std::vector<InputParameter>> byModel;
  for (const auto& r : *rows) {
    InputParameter p;
    p.id = r.SysID.Value;
    // The element is the preferred name; the row's name stands in when the element is empty.
    p.name = r.Element.Value.empty() ? r.Name.Value : r.Element.Value;
    p.label = r.Label.Value;
    p.type = r.InternalType.Value;
    p.typeLabel = r.InternalType.DisplayValue;
    p.reference = r.Reference.Value;
    // A display value equal to the raw value says nothing new, so it is left empty.
    p.referenceDisplay = r.Reference.DisplayValue == r.Reference.Value ? "" : r.Reference.DisplayValue;
    p.defaultValue = r.DefaultValue.Value;
    p.mandatory = r.Mandatory.Value == "true";
    p.order = util::ParseInt64OrZero(r.Order.Value);
    p.maxsize = util::ParseInt64OrZero(r.MaxLength.Value);
    p.attributes = r.Attributes.Value;
    byModel[r.ModelID.Value].push_back(std::move(p));
  }
  for (auto& [model, list] : byModel) {
    // Rows are sorted per model, and the stable sort keeps inputs with equal order numbers in the
    // order the query returned them.
    std::stable_sort(list.begin(), list.end(),
                     [](const InputParameter& a, const InputParameter& b) { return a.order < b.order; });
  }
  for (const auto& [definition, snapshot] : names.actionSnapshots) {
    // A snapshot holds the inputs its steps run with; a definition without
    // one, its own.
    auto it = byModel.find(snapshot);
    if (it == byModel.end()) it = byModel.find(definition);
    // The list is copied, not moved, because several definitions may share one model. An action
    // with no rows under either id gets no entry.
    if (it != byModel.end()) names.actionInputs[definition] = it->second;
  }
  return {};
}

}  // namespace

// Aliases match exactly, case included; a text that is no alias comes back unchanged.
std::string ActionName(const std::string& text) {
  const auto& aliases = schema::Vocab().actionAliases;
  auto it = aliases.find(text);
  return it == aliases.end() ? text : it->second;
}

util::Result<ResolvedNames> ResolveNamesCtx(const util::Context& ctx, const sn::Client& client, const Layout& layout,
                                            const TriggerWanted* trigger) {
  std::vector<Want> actions, logic, subflows;
  std::set<std::string> seenA, seenL, seenS;
  // Collects each distinct text with the first step that uses it. The sets compare exactly, so
  // "Log" and "log" are two wants, though both can match the same row later.
  for (const auto& s : layout.steps) {
    if (s.table == StepTable::Action) {
      const std::string text = TypeValue(*s.step);
      if (seenA.insert(text).second) actions.push_back({text, &s});
    } else if (s.table == StepTable::Subflow) {
      const std::string text = TypeValue(*s.step);
      if (seenS.insert(text).second) subflows.push_back({text, &s});
    } else if (seenL.insert(s.definition).second) {
      logic.push_back({s.definition, &s});
    }
  }
  ResolvedNames out;
  std::vector<std::string> problems;

  if (!actions.empty()) {
    std::vector<std::string> clauses;
    // An alias adds two clauses, one for the name it stands for and one that tries the text itself
    // as an internal name. A text that is no alias adds only the name clause.
    for (const auto& w : actions) {
      const std::string name = ActionName(w.text);
      if (listable(name)) clauses.push_back("nameIN" + name);
      if (name != w.text && listable(w.text)) clauses.push_back("internal_nameIN" + w.text);
    }
    auto rows = queryBatches<sn::SNActionTypeDefinition>(ctx, client, "sys_hub_action_type_definition", clauses);
    if (!rows) return rows.error();
    std::vector<std::string> known;
    for (const auto& w : actions) {
      const std::string name = util::ToLower(ActionName(w.text));
      // Names are compared without regard to case, internal names exactly. The first row that fits
      // wins.
      auto hit = std::find_if(rows->begin(), rows->end(), [&](const sn::SNActionTypeDefinition& r) {
        return util::ToLower(r.Name.Value) == name || r.InternalName.Value == w.text;
      });
      if (hit != rows->end()) {
        // Prefers the master snapshot, then the latest one, then the definition itself, so that
        // readActionInputs has an id to start from even for an action without snapshots.
        std::string snapshot = hit->MasterSnapshot.Value;
        if (snapshot.empty()) snapshot = hit->LatestSnapshot.Value;
        if (snapshot.empty()) snapshot = hit->SysID.Value;
        out.actions[w.text] = {hit->SysID.Value, hit->Name.Value};
        // Keyed by the definition's sys_id, not by the text: an alias and a name for the same
        // action share one entry, and their inputs are read once.
        out.actionSnapshots[hit->SysID.Value] = snapshot;
        continue;
      }
      // The names are listed only once something is missing, then reused for later misses. A list
      // that came back empty is asked for again at the next miss.
      if (known.empty())
        known = candidateNames<sn::SNActionTypeDefinition>(ctx, client, "sys_hub_action_type_definition", "");
      problems.push_back(missingLine(w, "action", schema::nearestName(ActionName(w.text), known)));
    }
  }

  if (!logic.empty()) {
    std::vector<std::string> names;
    for (const auto& w : logic) names.push_back(w.text);
    // All names share a single IN clause, so this is one query however many there are.
    auto rows = queryBatches<sn::SNFlowLogicDefinition>(ctx, client, "sys_hub_flow_logic_definition",
                                                        {"nameIN" + util::Join(names, ",")});
    if (!rows) return rows.error();
    std::vector<std::string> known;
    for (const auto& w : logic) {
      const std::string name = util::ToLower(w.text);
      auto hit = std::find_if(rows->begin(), rows->end(),
                              [&](const sn::SNFlowLogicDefinition& r) { return util::ToLower(r.Name.Value) == name; });
      if (hit != rows->end()) {
        out.logic[w.text] = {hit->SysID.Value, hit->Name.Value};
        continue;
      }
      if (known.empty())
        known = candidateNames<sn::SNFlowLogicDefinition>(ctx, client, "sys_hub_flow_logic_definition", "");
      problems.push_back(missingLine(w, "flow logic", schema::nearestName(w.text, known)));
    }
  }

  if (!subflows.empty()) {
    std::vector<std::string> clauses;
    for (const auto& w : subflows) {
      // Such a text is not asked for, but the matching loop below still looks for it and reports
      // it when no row fits.
      if (!listable(w.text)) continue;
      // A subflow may be named by sys_id or by name, and the form of the text decides which field
      // is searched.
      clauses.push_back((util::IsSysID(w.text) ? "sys_idIN" : "nameIN") + w.text);
    }
    auto rows = queryBatches<sn::SNFlow>(ctx, client, "sys_hub_flow", clauses);
    if (!rows) return rows.error();
    std::vector<std::string> known;
    for (const auto& w : subflows) {
      const std::string lower = util::ToLower(w.text);
      auto hit = std::find_if(rows->begin(), rows->end(), [&](const sn::SNFlow& r) {
        // The query does not filter by type, so a flow of the same name can come back too; it is
        // passed over here.
        return r.Type.Value == "subflow" && (r.SysID.Value == w.text || util::ToLower(r.Name.Value) == lower);
      });
      if (hit != rows->end()) {
        out.subflows[w.text] = {hit->SysID.Value, hit->Name.Value};
        continue;
      }
      // Limited to subflows, so that the suggested name is not that of a flow.
      if (known.empty()) known = candidateNames<sn::SNFlow>(ctx, client, "sys_hub_flow", "type=subflow");
      problems.push_back(missingLine(w, "subflow", schema::nearestName(w.text, known)));
    }
  }
  // Checked after all three kinds, so that one run names everything that is missing, and before
  // the inputs are read.
  if (!problems.empty()) return missing(problems);
  if (auto st = readActionInputs(ctx, client, out); !st) return st.error();
  // With a null trigger no inputs are read and `triggerInputs` stays as it was created.
  if (trigger != nullptr) {
    const std::string key = schema::ResolveTriggerAlias(trigger->type);
    const auto& defs = schema::Vocab().triggerDefinitionIDs;
    auto def = defs.find(key);
    // A trigger type without a known definition passes an empty id; its key and the trigger's own
    // sys_id are still given.
    auto inputs = TriggerInputsCtx(ctx, client, key, def == defs.end() ? "" : def->second, trigger->sysID);
    if (!inputs) return inputs.error();
    out.triggerInputs = std::move(*inputs);
  }
  return out;
}

}  // namespace apply
