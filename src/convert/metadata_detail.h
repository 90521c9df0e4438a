#pragma once

// The steps of collecting identity metadata, reachable for tests.

#include <string>

#include "convert/metadata.h"

namespace convert::detail {

// UI id -> sys_id and record type of every step that has both.
void collectStepMetadata(const std::vector<model::StepPtr>& steps, std::map<std::string, schema::StepMeta>& out);
// Container key ("<if>:else_if:<n>", "<if>:else", "<try>:catch",
// "<parallel>:branch:<n>") -> identity of the Else If, Else, Catch or branch.
void collectContainerMetadata(const std::vector<model::StepPtr>& steps,
                              std::map<std::string, schema::ContainerMeta>& out);

}  // namespace convert::detail
