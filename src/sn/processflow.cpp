/*
 * Fetches the designer's view of a flow and turns its JSON into the PF structs.
 * FetchProcessFlowCtx sends the request and hands the body to DecodeProcessFlowResponse, which
 * walks down to result.data and lets the decode helpers fill in the rest. The helpers report a
 * wrong shape by throwing, and DecodeProcessFlowResponse turns that into an ordinary error, so
 * they must be called from within its try block.
 */
#include "sn/processflow.h"

#include "sn/api_request.h"
#include "sn/table_query.h"
#include "util/json_read.h"
#include "util/strict_json.h"
#include "util/text.h"

namespace sn {

namespace {

using nlohmann::json;

// Processflow members have fixed names and JSON types.
constexpr util::StrictJson kFields(util::StrictJson::Match::Exact);

// Guards array elements and map values, which are reached by iteration and not through
// kFields.Object.
void requireObject(const json& v, const char* what) {
  if (!v.is_object()) util::ThrowJsonShape(v, what);
}

PFInput decodeInput(const json& j) {
  PFInput in;
  // A null element yields a default input and not an error, so the list keeps its length.
  if (j.is_null()) return in;
  requireObject(j, "PFInput");
  in.Name = kFields.String(j, "name");
  in.Value = kFields.String(j, "value");
  in.DisplayValue = kFields.String(j, "displayValue");
  in.ScriptActive = kFields.Bool(j, "scriptActive");
  // Copied out, since the parsed document is destroyed when DecodeProcessFlowResponse returns.
  if (const json* s = kFields.Member(j, "script")) in.Script = *s;
  in.Label = kFields.String(j, "label");
  in.InternalType = kFields.String(j, "internalType");
  in.Mandatory = kFields.Bool(j, "mandatory");
  in.Order = kFields.Int(j, "order");
  if (const json* p = kFields.Object(j, "parameter")) {
    in.Parameter.Label = kFields.String(*p, "label");
    in.Parameter.Name = kFields.String(*p, "name");
    in.Parameter.Type = kFields.String(*p, "type");
    in.Parameter.TypeLabel = kFields.String(*p, "type_label");
    in.Parameter.Mandatory = kFields.Bool(*p, "mandatory");
    in.Parameter.Reference = kFields.String(*p, "reference");
  }
  return in;
}

// Shared by steps and triggers; when there is no "inputs" array to read, the list is empty.
std::vector<PFInput> decodeInputs(const json& obj) {
  std::vector<PFInput> inputs;
  if (const json* arr = kFields.Array(obj, "inputs")) {
    for (const auto& e : *arr) inputs.push_back(decodeInput(e));
  }
  return inputs;
}

template <class T>
std::vector<T> decodeInstances(const json& data, const char* key) {
  // One body serves the action, flow-logic and subflow types, which have the same members; key
  // picks the array and also names it in a shape error.
  std::vector<T> out;
  const json* arr = kFields.Array(data, key);
  if (arr == nullptr) return out;
  for (const auto& e : *arr) {
    T inst;
    if (!e.is_null()) {
      requireObject(e, key);
      inst.ID = kFields.String(e, "id");
      inst.UIUniqueIdentifier = kFields.String(e, "uiUniqueIdentifier");
      inst.Name = kFields.String(e, "name");
      // An instance's order is read as a string, unlike the integer order of inputs and stages.
      inst.Order = kFields.String(e, "order");
      inst.Inputs = decodeInputs(e);
    }
    // Runs for null elements too, so positions in the result match those in the JSON array.
    out.push_back(std::move(inst));
  }
  return out;
}

ProcessFlowData decodeData(const json& d) {
  ProcessFlowData data;
  data.ID = kFields.String(d, "id");
  data.Name = kFields.String(d, "name");
  data.ActionInstances = decodeInstances<PFActionInstance>(d, "actionInstances");
  data.FlowLogicInstances = decodeInstances<PFFlowLogicInstance>(d, "flowLogicInstances");
  data.SubFlowInstances = decodeInstances<PFSubFlowInstance>(d, "subFlowInstances");
  if (const json* arr = kFields.Array(d, "triggerInstances")) {
    for (const auto& e : *arr) {
      PFTriggerInstance t;
      if (!e.is_null()) {
        requireObject(e, "triggerInstances");
        t.ID = kFields.String(e, "id");
        t.Name = kFields.String(e, "name");
        t.Type = kFields.String(e, "type");
        t.TriggerType = kFields.String(e, "triggerType");
        t.TriggerDefinitionID = kFields.String(e, "triggerDefinitionId");
        t.FlowSysID = kFields.String(e, "flowSysId");
        t.Comment = kFields.String(e, "comment");
        t.Inputs = decodeInputs(e);
      }
      data.TriggerInstances.push_back(std::move(t));
    }
  }
  if (const json* stages = kFields.Object(d, "stages")) {
    // Stages arrive as an object and not an array, so each is stored under its JSON key; a null
    // stage still gets an entry with default values.
    for (const auto& [key, s] : stages->items()) {
      PFStage st;
      if (!s.is_null()) {
        requireObject(s, "stages");
        st.ID = kFields.String(s, "id");
        st.StageID = kFields.String(s, "stageId");
        st.Label = kFields.String(s, "label");
        st.Value = kFields.String(s, "value");
        st.Order = kFields.Int(s, "order");
        if (const json* idx = kFields.Array(s, "componentIndexes")) {
          for (const auto& i : *idx) st.ComponentIndexes.push_back(util::StrictJson::ToInt(i, "componentIndexes"));
        }
        st.AlwaysShow = kFields.Bool(s, "alwaysShow");
      }
      data.Stages[key] = std::move(st);
    }
  }
  return data;
}

}  // namespace

util::Result<ProcessFlowResponse> DecodeProcessFlowResponse(std::string_view body) {
  auto doc = util::ParseJson(body);
  if (!doc) return doc.error();
  ProcessFlowResponse resp;
  try {
    const json& j = *doc;
    // A null document, like one without result or data, gives an empty response and no error. A
    // caller that needs a flow has to look at the content, for example at Data.ID.
    if (j.is_null()) return resp;
    requireObject(j, "ProcessFlowResponse");
    if (const json* result = kFields.Object(j, "result")) {
      if (const json* data = kFields.Object(*result, "data")) resp.Result.Data = decodeData(*data);
    }
  } catch (const util::JsonShapeError& e) {
    // Nothing decoded so far is returned; one bad member discards the whole answer.
    return util::Error(e.message);
  }
  return resp;
}

util::Result<ProcessFlowResponse> FetchProcessFlowCtx(const util::Context& ctx, const Client& c,
                                                      const std::string& flowID) {
  const std::string url = c.BaseURL() + "/api/now/processflow/flow/" + flowID + "?sysparm_transaction_scope=global";
  auto body = SendApiRequest(ctx, c, {"GET", url, "", "processflow"});
  if (!body) {
    // A 404 is reworded to name the flow and the API; other request errors pass through unchanged.
    if (body.error().Is(util::ErrorKind::NotFound)) {
      return util::Error("processflow API not available (404) for flow " + flowID);
    }
    return body.error();
  }
  auto decoded = DecodeProcessFlowResponse(*body);
  // The prefix tells a body that could not be decoded from a request that failed.
  if (!decoded) return decoded.error().Wrap("decode processflow JSON");
  return decoded;
}

}  // namespace sn
