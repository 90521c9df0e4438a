#pragma once

#include "model/flow.h"
#include "sn/records.h"

namespace model {

// What a step shows about its action type, from the type's definition record.
ActionTypeMeta buildActionMeta(const sn::SNActionTypeDefinition& def);

}  // namespace model
