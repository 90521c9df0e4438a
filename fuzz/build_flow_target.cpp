/*
 * Splits the input at kSegmentSeparator, decodes segments 0 to 12 as table answers and segment 13
 * as a processflow answer, and gathers them in one FlowData for model::BuildFlow. The position of
 * a segment alone decides its record type. The built flow is discarded, so a run shows only
 * whether building completes.
 */
#include <memory>
#include <string_view>
#include <vector>

#include "fuzz/targets.h"
#include "model/assembly.h"
#include "sn/fetch_pipeline.h"
#include "sn/processflow.h"
#include "sn/table_query.h"

namespace fuzz {

namespace {
// A segment that is absent or does not decode yields no rows, so a short or partly broken input
// still reaches the build.
template <class T>
std::vector<T> rows(const std::vector<std::string_view>& segments, size_t i) {
  if (i >= segments.size()) return {};
  auto decoded = sn::DecodeTableResponse<T>(segments[i]);
  return decoded ? std::move(*decoded) : std::vector<T>{};
}

template <class T>
std::shared_ptr<T> first(std::vector<T> v) {
  return v.empty() ? nullptr : std::make_shared<T>(std::move(v.front()));
}
}  // namespace

int BuildFlow(const uint8_t* data, size_t size) {
  std::vector<std::string_view> seg;
  std::string_view in(reinterpret_cast<const char*>(data), size);
  const std::string_view sep(kSegmentSeparator);
  // "a\n#--#\nb" matches at 1: "a" is stored and 1 + 6 characters are dropped, leaving "b" for the
  // push after the loop.
  for (size_t at = in.find(sep); at != std::string_view::npos; at = in.find(sep)) {
    seg.push_back(in.substr(0, at));
    in.remove_prefix(at + sep.size());
  }
  seg.push_back(in);

  sn::FlowData d;
  d.Flow = first(rows<sn::SNFlow>(seg, 0));
  // Flow is never left null here, whereas Snapshot stays null when segment 1 has no row.
  if (!d.Flow) d.Flow = std::make_shared<sn::SNFlow>();
  d.Snapshot = first(rows<sn::SNFlowSnapshot>(seg, 1));
  d.Triggers = rows<sn::SNTriggerInstance>(seg, 2);
  d.ActionInstances = rows<sn::SNActionInstance>(seg, 3);
  d.SubFlowInstances = rows<sn::SNSubFlowInstance>(seg, 4);
  d.FlowLogic = rows<sn::SNFlowLogic>(seg, 5);
  for (auto& def : rows<sn::SNFlowLogicDefinition>(seg, 6)) {
    // The id is copied out first because def is moved from on the next line. A repeated id keeps
    // the last definition.
    const std::string id = def.SysID.Value;
    d.FlowLogicDefs[id] = std::make_shared<sn::SNFlowLogicDefinition>(std::move(def));
  }
  for (auto& def : rows<sn::SNActionTypeDefinition>(seg, 7)) {
    const std::string id = def.SysID.Value;
    d.ActionTypes[id] = std::make_shared<sn::SNActionTypeDefinition>(std::move(def));
  }
  d.ActionInputs = rows<sn::SNActionInput>(seg, 8);
  d.ActionOutputs = rows<sn::SNActionOutput>(seg, 9);
  d.Inputs = rows<sn::SNFlowInput>(seg, 10);
  d.Outputs = rows<sn::SNFlowOutput>(seg, 11);
  d.Variables = rows<sn::SNFlowVariable>(seg, 12);
  if (seg.size() > 13) {
    if (auto pf = sn::DecodeProcessFlowResponse(seg[13])) {
      d.ProcessFlow = std::make_shared<sn::ProcessFlowData>(std::move(pf->Result.Data));
    }
  }
  (void)model::BuildFlow(d);
  return 0;
}

}  // namespace fuzz
