#pragma once

#include <optional>
#include <string>
#include <vector>

#include "sn/client.h"
#include "sn/records.h"
#include "util/context.h"

namespace sn {

using IDList = std::vector<std::string>;

// A step table that could not be read. A table that does not exist on the
// instance (404: that generation is missing) is not a failure.
struct TableFailure {
  std::string table;
  util::Error error;
};
using TableFailures = std::vector<TableFailure>;

util::Result<SNFlow> FetchFlowCtx(const util::Context& ctx, const Client& c, const std::string& flowID);
// No snapshot id, or no row: nothing and no error.
util::Result<std::optional<SNFlowSnapshot>> FetchFlowSnapshotCtx(const util::Context& ctx, const Client& c,
                                                                 const std::string& snapshotID);
util::Result<std::vector<SNTriggerInstance>> FetchTriggersCtx(const util::Context& ctx, const Client& c,
                                                              const std::string& flowID,
                                                              const std::string& remoteTriggerID,
                                                              const IDList& extraFlowIDs);
// The two-generation tables: rows of both, "_v2" first, every page of each.
// A table that fails leaves its rows out; unless it is missing (404), the
// failure is added to `failures` when given.
// Which of a published flow's two copies of a step, trigger or variable is
// kept when both are read: the first one found (the "_v2" tables come
// first), or, within each table, the flow's own record before its
// snapshot's, as anything that may write to the flow needs.
enum class RecordCopy { FirstFound, WorkingCopy };

std::vector<SNActionInstance> FetchActionInstancesCtx(const util::Context& ctx, const Client& c,
                                                      const std::string& flowID, const IDList& extraFlowIDs,
                                                      TableFailures* failures = nullptr,
                                                      RecordCopy copy = RecordCopy::FirstFound);
std::vector<SNSubFlowInstance> FetchSubFlowInstancesCtx(const util::Context& ctx, const Client& c,
                                                        const std::string& flowID, const IDList& extraFlowIDs,
                                                        TableFailures* failures = nullptr,
                                                        RecordCopy copy = RecordCopy::FirstFound);
std::vector<SNFlowLogic> FetchFlowLogicCtx(const util::Context& ctx, const Client& c, const std::string& flowID,
                                           const IDList& extraFlowIDs, TableFailures* failures = nullptr,
                                           RecordCopy copy = RecordCopy::FirstFound);
util::Result<std::vector<SNFlowInput>> FetchFlowInputsCtx(const util::Context& ctx, const Client& c,
                                                          const std::string& flowID, const std::string& snapshotID);
util::Result<std::vector<SNFlowOutput>> FetchFlowOutputsCtx(const util::Context& ctx, const Client& c,
                                                            const std::string& flowID, const std::string& snapshotID);
util::Result<std::vector<SNFlowVariable>> FetchFlowVariablesCtx(const util::Context& ctx, const Client& c,
                                                                const std::string& flowID,
                                                                const std::string& snapshotID);
util::Result<std::vector<SNActionTypeDefinition>> FetchActionTypeDefinitionsCtx(const util::Context& ctx,
                                                                                const Client& c, const IDList& ids);
util::Result<std::vector<SNActionInput>> FetchActionInputsCtx(const util::Context& ctx, const Client& c,
                                                              const IDList& modelIDs);
util::Result<std::vector<SNActionOutput>> FetchActionOutputsCtx(const util::Context& ctx, const Client& c,
                                                                const IDList& modelIDs);

}  // namespace sn
