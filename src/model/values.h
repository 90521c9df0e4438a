#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "model/flow.h"
#include "model/pills.h"
#include "util/error.h"

namespace sn {
struct PFInput;  // sn/processflow.h
struct ProcessFlowData;
}  // namespace sn

namespace model {

// Decompressed step values are read up to this many bytes; the rest is cut off.
constexpr size_t kMaxDecompressedValues = 52428800;  // 50 MiB

// Base64 (line breaks ignored) of gzip (one or more members) of values JSON.
util::Result<std::vector<StepValue>> DecodeCompressedValues(std::string_view stored);
// The JSON text of stored values, inflated as DecodeCompressedValues reads it.
util::Result<std::string> InflateStoredValues(std::string_view stored);

void wireProcessFlowValues(std::vector<StepPtr>& roots, const sn::ProcessFlowData& pf);
void wireProcessFlowStages(Flow& flow, const sn::ProcessFlowData& pf);
// Replaces the pill references in every step value by the pills' display texts.
void resolveStepValues(std::vector<StepPtr>& roots, const std::vector<DataPill>& pills);

}  // namespace model
