/*
 * Finds the records that hold step inputs in three tables, and the input definitions of flow
 * logic, and files them under keys the writing of steps can look up. One batched reader serves
 * both public functions: one merges its rows by sys_id, the other turns them into (step, table,
 * key) entries. The tables differ in their column names alone, which a small table of constants
 * supplies.
 */
#include "apply/step_input_records.h"

#include <algorithm>

#include "apply/record_tables.h"
#include "sn/table_read.h"
#include "util/text.h"

namespace apply {

namespace {

// Steps asked for in one query, and the most records such a query may
// answer: a step holds a record per input it sets.
constexpr size_t kStepsPerQuery = 20;
constexpr size_t kRecordsPerQuery = 2000;

// A field the record lacks reads as empty text, so callers need no check of their own.
std::string fieldOf(const sn::RawRecord& rec, const char* name) {
  auto it = rec.find(name);
  return it == rec.end() ? std::string() : it->second;
}

// Where each table names the step and the input.
struct InputTable {
  const char *table, *step, *key;
};
constexpr InputTable kInputTables[] = {
    {kValueTable, "document_key", "variable"},
    {kMappingTable, "id", "field"},
    {kScriptTable, "instance", "input_name"},
};

// The records of one table that hold inputs of `owners`.
util::Status readInputRecords(const util::Context& ctx, const sn::Client& client, const InputTable& t,
                              const std::vector<std::string>& owners, std::map<std::string, sn::RawRecord>& out) {
  // Splits the owners into batches: 45 of them make queries of 20, 20 and 5. With no owners the
  // loop sends nothing and the result stays empty.
  for (size_t at = 0; at < owners.size(); at += kStepsPerQuery) {
    const auto from = owners.begin() + static_cast<std::ptrdiff_t>(at);
    const std::vector<std::string> batch(
        from, from + static_cast<std::ptrdiff_t>(std::min(kStepsPerQuery, owners.size() - at)));
    auto rows =
        sn::ReadWhereCtx(ctx, client, t.table, std::string(t.step) + "IN" + util::Join(batch, ","), kRecordsPerQuery);
    if (!rows) return rows.error().Wrap("read the records of the steps' inputs");
    // A read that comes back full cannot be told from one cut off at the limit, so exactly 2000
    // rows is already an error. Going on could take an existing record for a missing one.
    if (rows->size() >= kRecordsPerQuery) {
      return util::Error("the steps hold more input records in " + std::string(t.table) + " than one read answers");
    }
    // The map's merge moves the rows over and keeps the one already there when a sys_id comes
    // twice.
    out.merge(*rows);
  }
  return {};
}

util::Result<std::map<std::tuple<std::string, std::string, std::string>, std::string>> stepInputRecords(
    const util::Context& ctx, const sn::Client& client, const std::vector<std::string>& steps) {
  std::map<std::tuple<std::string, std::string, std::string>, std::string> out;
  for (const auto& t : kInputTables) {
    std::map<std::string, sn::RawRecord> rows;
    if (auto st = readInputRecords(ctx, client, t, steps, rows); !st) return st.error();
    // Rows come in sys_id order, so when two records hold the same input of a step, the one with
    // the lowest sys_id is kept.
    for (const auto& [sysID, rec] : rows) out.try_emplace({fieldOf(rec, t.step), t.table, fieldOf(rec, t.key)}, sysID);
  }
  return out;
}

util::Result<std::map<std::string, std::vector<InputParameter>>> logicInputs(
    const util::Context& ctx, const sn::Client& client, const std::vector<std::string>& definitions) {
  std::map<std::string, std::vector<InputParameter>> out;
  // Without definitions there is nothing to ask for, and the query would have an empty IN list.
  if (definitions.empty()) return out;
  auto rows = sn::ReadWhereCtx(ctx, client, "sys_hub_flow_logic_input", "model_idIN" + util::Join(definitions, ","),
                               kRecordsPerQuery);
  if (!rows) return rows.error().Wrap("read the inputs of the flow-logic definitions");
  for (const auto& [sysID, rec] : *rows) {
    InputParameter p;
    p.id = sysID;
    p.name = fieldOf(rec, "element");
    p.order = util::ParseInt64OrZero(fieldOf(rec, "order"));
    out[fieldOf(rec, "model_id")].push_back(std::move(p));
  }
  for (auto& [definition, list] : out) {
    // Inputs with the same order value stay in sys_id order, because the rows were filed in that
    // order and the sort is stable. That makes the result the same on each run.
    std::stable_sort(list.begin(), list.end(),
                     [](const InputParameter& a, const InputParameter& b) { return a.order < b.order; });
  }
  return out;
}

}  // namespace

util::Result<std::map<std::string, sn::RawRecord>> InputRecordsOfCtx(const util::Context& ctx, const sn::Client& client,
                                                                     const std::vector<std::string>& owners) {
  std::map<std::string, sn::RawRecord> out;
  for (const auto& t : kInputTables) {
    if (auto st = readInputRecords(ctx, client, t, owners, out); !st) return st.error();
  }
  return out;
}

util::Status ReadFirstGenerationInputsCtx(const util::Context& ctx, const sn::Client& client, ResolvedNames& names,
                                          const std::vector<std::string>& steps) {
  // The definitions come from names.logic, which must therefore be filled before this is called.
  std::vector<std::string> definitions;
  for (const auto& [name, record] : names.logic) definitions.push_back(record.sysID);
  auto logic = logicInputs(ctx, client, definitions);
  if (!logic) return logic.error();
  names.logicInputs = std::move(*logic);
  auto held = stepInputRecords(ctx, client, steps);
  if (!held) return held.error();
  names.stepInputRecords = std::move(*held);
  return {};
}

}  // namespace apply
