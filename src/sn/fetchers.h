#pragma once

#include <optional>
#include <string>
#include <vector>

#include "sn/client.h"
#include "sn/records.h"
#include "util/context.h"

namespace sn {

// Ids per query of the id-list tables, keeping request URLs bounded.
constexpr size_t kActionTypeBatchSize = 100;
constexpr size_t kActionIOBatchSize = 50;

using IDList = std::vector<std::string>;

util::Result<SNFlow> FetchFlowCtx(const util::Context& ctx, const Client& c,
                                  const std::string& flowID);
// No snapshot id, or no row: nothing and no error.
util::Result<std::optional<SNFlowSnapshot>> FetchFlowSnapshotCtx(const util::Context& ctx,
                                                                 const Client& c,
                                                                 const std::string& snapshotID);
util::Result<std::vector<SNTriggerInstance>> FetchTriggersCtx(const util::Context& ctx,
                                                              const Client& c,
                                                              const std::string& flowID,
                                                              const std::string& remoteTriggerID,
                                                              const IDList& extraFlowIDs);
// The two-generation tables: rows of both, "_v2" first; failures leave rows out.
std::vector<SNActionInstance> FetchActionInstancesCtx(const util::Context& ctx, const Client& c,
                                                      const std::string& flowID,
                                                      const IDList& extraFlowIDs);
std::vector<SNSubFlowInstance> FetchSubFlowInstancesCtx(const util::Context& ctx,
                                                        const Client& c,
                                                        const std::string& flowID,
                                                        const IDList& extraFlowIDs);
std::vector<SNFlowLogic> FetchFlowLogicCtx(const util::Context& ctx, const Client& c,
                                           const std::string& flowID,
                                           const IDList& extraFlowIDs);
util::Result<std::vector<SNFlowInput>> FetchFlowInputsCtx(const util::Context& ctx,
                                                          const Client& c,
                                                          const std::string& flowID,
                                                          const std::string& snapshotID);
util::Result<std::vector<SNFlowOutput>> FetchFlowOutputsCtx(const util::Context& ctx,
                                                            const Client& c,
                                                            const std::string& flowID,
                                                            const std::string& snapshotID);
util::Result<std::vector<SNFlowVariable>> FetchFlowVariablesCtx(const util::Context& ctx,
                                                                const Client& c,
                                                                const std::string& flowID,
                                                                const std::string& snapshotID);
util::Result<std::vector<SNActionTypeDefinition>> FetchActionTypeDefinitionsCtx(
    const util::Context& ctx, const Client& c, const IDList& ids);
util::Result<std::vector<SNActionInput>> FetchActionInputsCtx(const util::Context& ctx,
                                                              const Client& c,
                                                              const IDList& modelIDs);
util::Result<std::vector<SNActionOutput>> FetchActionOutputsCtx(const util::Context& ctx,
                                                                const Client& c,
                                                                const IDList& modelIDs);

}  // namespace sn
