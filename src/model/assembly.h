#pragma once

#include <memory>
#include <string>

#include "model/flow.h"
#include "util/error.h"

namespace sn {
struct FlowData;  // sn/fetch_pipeline.h
}  // namespace sn

namespace model {

// Turns everything fetched about a flow into a new Flow. Fails only when the
// flow record is missing; damaged parts only leave model parts empty.
util::Result<std::shared_ptr<Flow>> BuildFlow(const sn::FlowData& data);

}  // namespace model
