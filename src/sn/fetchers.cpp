/*
 * Reads the records of a flow from the ServiceNow tables, building an encoded query for each and
 * handing it to the table query helpers. Step fetchers go through fetchTwoGenerations, which reads
 * a new and an old table and reports failures on the side, so they return whatever rows could be
 * read. Definitions and action schemas go through fetchByIDs, which splits long id lists into
 * batches and gives up at the first error. The other fetchers send a single query and pass its
 * error on. No state is kept between calls, so they can run concurrently if each step fetcher gets
 * its own failure list.
 */
#include "sn/fetchers.h"

#include <algorithm>

#include "sn/table_query.h"

namespace sn {

namespace {

// Ids per query of the id-list tables, keeping request URLs bounded.
constexpr size_t kActionTypeBatchSize = 100;
// Smaller than the batch for action types; 120 model ids make three queries, of 50, 50 and 20 ids.
constexpr size_t kActionIOBatchSize = 50;

// "flow=<id>^ORflow=<extra>..." with empty extra ids skipped.
std::string flowClause(const std::string& flowID, const IDList& extraFlowIDs) {
  // Flow A with extra ids B and an empty one gives "flow=A^ORflow=B". An empty term would ask for
  // rows whose flow is empty.
  std::string q = "flow=" + flowID;
  for (const auto& id : extraFlowIDs) {
    if (!id.empty()) q += "^ORflow=" + id;
  }
  return q;
}

// Matches rows that belong to the flow or to its snapshot: flow A and snapshot B give
// "model_id=A^ORmodel_id=B^ORDERBYorder". Without a snapshot id only the flow's own term is left.
std::string modelClause(const std::string& flowID, const std::string& snapshotID) {
  std::string q = "model_id=" + flowID;
  if (!snapshotID.empty()) q += "^ORmodel_id=" + snapshotID;
  return q + "^ORDERBYorder";
}

// Reads the new table completely before the old one, so its rows come first in the result. The
// pipeline relies on that order when it drops duplicate steps, since it keeps the first row of
// each ui id. The same step may therefore appear twice in what is returned here.
template <class T>
std::vector<T> fetchTwoGenerations(const util::Context& ctx, const Client& c, const char* newTable,
                                   const char* oldTable, const std::string& flowID, const IDList& extraFlowIDs,
                                   TableFailures* failures, RecordCopy copy) {
  const QueryParams params{{"sysparm_query", flowClause(flowID, extraFlowIDs) + "^ORDERBYorder"},
                           {"sysparm_limit", "500"}};
  std::vector<T> rows;
  for (const char* table : {newTable, oldTable}) {
    auto got = queryAllPages<T>(ctx, c, table, params);
    if (!got) {
      // An instance without this generation of the table answers 404.
      if (failures != nullptr && !got.error().Is(util::ErrorKind::NotFound)) {
        // Appended without a lock, so fetchers running at the same time must not share one list.
        // With a null list the failure is dropped and only the missing rows remain.
        failures->push_back({table, got.error()});
      }
      // One unreadable table does not stop the other from being read.
      continue;
    }
    if (copy == RecordCopy::WorkingCopy) {
      // Sorts within this table only, so a snapshot's row from the new table still precedes the
      // flow's own row from the old one. The stable partition keeps the query's order inside both
      // groups.
      std::stable_partition(got->begin(), got->end(), [&flowID](const T& r) { return r.Flow.Value == flowID; });
    }
    for (auto& r : *got) rows.push_back(std::move(r));
  }
  return rows;
}

// Fetches the rows whose field holds one of the ids, batch by batch. An empty id list sends no
// request and succeeds with no rows.
template <class T>
util::Result<std::vector<T>> fetchByIDs(const util::Context& ctx, const Client& c, const char* table, const char* field,
                                        const IDList& ids, size_t batchSize, bool ordered) {
  std::vector<T> rows;
  for (size_t start = 0; start < ids.size(); start += batchSize) {
    std::string q = std::string(field) + "IN";
    // The first bound ends a short last batch: with 250 ids and a batch size of 100, the third
    // query takes ids 200 to 249.
    for (size_t i = start; i < ids.size() && i < start + batchSize; ++i) {
      if (i > start) q += ",";
      q += ids[i];
    }
    QueryParams params{{"sysparm_query", q}};
    // The order holds within a batch only; rows of the second batch follow those of the first
    // whatever their order value.
    if (ordered) {
      params["sysparm_query"] += "^ORDERBYorder";
      params["sysparm_limit"] = "500";
    }
    auto got = queryAllPages<T>(ctx, c, table, params);
    // A failed batch discards the rows of the earlier ones, so the caller gets either the complete
    // list or an error.
    if (!got) return got.error();
    for (auto& r : *got) rows.push_back(std::move(r));
  }
  return rows;
}

}  // namespace

util::Result<SNFlow> FetchFlowCtx(const util::Context& ctx, const Client& c, const std::string& flowID) {
  auto rows = query<SNFlow>(ctx, c, "sys_hub_flow", {{"sysparm_query", "sys_id=" + flowID}, {"sysparm_limit", "1"}});
  if (!rows) return rows.error();
  // A flow that does not exist gives an empty answer to the query, which becomes an error here
  // because the rest of the fetch depends on the record.
  if (rows->empty()) return util::ErrNotFound();
  return std::move(rows->front());
}

util::Result<std::optional<SNFlowSnapshot>> FetchFlowSnapshotCtx(const util::Context& ctx, const Client& c,
                                                                 const std::string& snapshotID) {
  // A flow without a snapshot is a normal case: it succeeds with an empty optional and sends no
  // request.
  if (snapshotID.empty()) return std::optional<SNFlowSnapshot>{};
  auto rows = query<SNFlowSnapshot>(ctx, c, "sys_hub_flow_snapshot",
                                    {{"sysparm_query", "sys_id=" + snapshotID}, {"sysparm_limit", "1"}});
  if (!rows) return rows.error();
  // An id that matches no record also counts as no snapshot, unlike a missing flow; only a failed
  // query is an error.
  if (rows->empty()) return std::optional<SNFlowSnapshot>{};
  return std::optional<SNFlowSnapshot>(std::move(rows->front()));
}

util::Result<std::vector<SNTriggerInstance>> FetchTriggersCtx(const util::Context& ctx, const Client& c,
                                                              const std::string& flowID,
                                                              const std::string& remoteTriggerID,
                                                              const IDList& extraFlowIDs) {
  std::string q = flowClause(flowID, extraFlowIDs);
  // The remote trigger is matched by its own sys_id, so it is found even if its flow field names
  // none of the given flows.
  if (!remoteTriggerID.empty()) q += "^ORsys_id=" + remoteTriggerID;
  return query<SNTriggerInstance>(ctx, c, "sys_hub_trigger_instance", {{"sysparm_query", q}});
}

std::vector<SNActionInstance> FetchActionInstancesCtx(const util::Context& ctx, const Client& c,
                                                      const std::string& flowID, const IDList& extraFlowIDs,
                                                      TableFailures* failures, RecordCopy copy) {
  return fetchTwoGenerations<SNActionInstance>(ctx, c, "sys_hub_action_instance_v2", "sys_hub_action_instance", flowID,
                                               extraFlowIDs, failures, copy);
}

std::vector<SNSubFlowInstance> FetchSubFlowInstancesCtx(const util::Context& ctx, const Client& c,
                                                        const std::string& flowID, const IDList& extraFlowIDs,
                                                        TableFailures* failures, RecordCopy copy) {
  return fetchTwoGenerations<SNSubFlowInstance>(ctx, c, "sys_hub_sub_flow_instance_v2", "sys_hub_sub_flow_instance",
                                                flowID, extraFlowIDs, failures, copy);
}

std::vector<SNFlowLogic> FetchFlowLogicCtx(const util::Context& ctx, const Client& c, const std::string& flowID,
                                           const IDList& extraFlowIDs, TableFailures* failures, RecordCopy copy) {
  // The old logic table has no "_instance" in its name, so it cannot be derived by cutting "_v2"
  // from the new one.
  return fetchTwoGenerations<SNFlowLogic>(ctx, c, "sys_hub_flow_logic_instance_v2", "sys_hub_flow_logic", flowID,
                                          extraFlowIDs, failures, copy);
}

util::Result<std::vector<SNFlowInput>> FetchFlowInputsCtx(const util::Context& ctx, const Client& c,
                                                          const std::string& flowID, const std::string& snapshotID) {
  return query<SNFlowInput>(ctx, c, "sys_hub_flow_input", {{"sysparm_query", modelClause(flowID, snapshotID)}});
}

util::Result<std::vector<SNFlowOutput>> FetchFlowOutputsCtx(const util::Context& ctx, const Client& c,
                                                            const std::string& flowID, const std::string& snapshotID) {
  return query<SNFlowOutput>(ctx, c, "sys_hub_flow_output", {{"sysparm_query", modelClause(flowID, snapshotID)}});
}

util::Result<std::vector<SNFlowVariable>> FetchFlowVariablesCtx(const util::Context& ctx, const Client& c,
                                                                const std::string& flowID,
                                                                const std::string& snapshotID) {
  return query<SNFlowVariable>(ctx, c, "sys_hub_flow_variable", {{"sysparm_query", modelClause(flowID, snapshotID)}});
}

util::Result<std::vector<SNActionTypeDefinition>> FetchActionTypeDefinitionsCtx(const util::Context& ctx,
                                                                                const Client& c, const IDList& ids) {
  // Left unordered: the pipeline files these definitions in a map by sys_id.
  return fetchByIDs<SNActionTypeDefinition>(ctx, c, "sys_hub_action_type_definition", "sys_id", ids,
                                            kActionTypeBatchSize, false);
}

util::Result<std::vector<SNActionInput>> FetchActionInputsCtx(const util::Context& ctx, const Client& c,
                                                              const IDList& modelIDs) {
  // The ids may mix action types and compiled snapshots, as both are matched against model_id.
  return fetchByIDs<SNActionInput>(ctx, c, "sys_hub_action_input", "model_id", modelIDs, kActionIOBatchSize, true);
}

util::Result<std::vector<SNActionOutput>> FetchActionOutputsCtx(const util::Context& ctx, const Client& c,
                                                                const IDList& modelIDs) {
  return fetchByIDs<SNActionOutput>(ctx, c, "sys_hub_action_output", "model_id", modelIDs, kActionIOBatchSize, true);
}

}  // namespace sn
