#include "apply/step_input_records.h"

#include "apply/record_tables.h"
#include "sn/table_read.h"
#include "util/text.h"

namespace apply {

namespace {

// Steps asked for in one query, and the most records such a query may
// answer: a step holds a record per input it sets.
constexpr size_t kStepsPerQuery = 20;
constexpr size_t kRecordsPerQuery = 2000;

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

}  // namespace

util::Result<std::map<std::tuple<std::string, std::string, std::string>, std::string>> StepInputRecordsCtx(
    const util::Context& ctx, const sn::Client& client, const std::vector<std::string>& steps) {
  std::map<std::tuple<std::string, std::string, std::string>, std::string> out;
  for (size_t at = 0; at < steps.size(); at += kStepsPerQuery) {
    const std::vector<std::string> batch(
        steps.begin() + static_cast<std::ptrdiff_t>(at),
        steps.begin() + static_cast<std::ptrdiff_t>(std::min(steps.size(), at + kStepsPerQuery)));
    for (const auto& t : kInputTables) {
      auto rows =
          sn::ReadWhereCtx(ctx, client, t.table, std::string(t.step) + "IN" + util::Join(batch, ","), kRecordsPerQuery);
      if (!rows) return rows.error().Wrap("read the records of the steps' inputs");
      if (rows->size() >= kRecordsPerQuery) {
        return util::Error("the steps hold more input records in " + std::string(t.table) + " than one read answers");
      }
      for (const auto& [sysID, rec] : *rows) {
        out.try_emplace({fieldOf(rec, t.step), t.table, fieldOf(rec, t.key)}, sysID);
      }
    }
  }
  return out;
}

}  // namespace apply
