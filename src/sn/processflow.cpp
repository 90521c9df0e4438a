#include "sn/processflow.h"

#include "sn/table_query.h"
#include "util/json_read.h"
#include "util/text.h"

namespace sn {

namespace {

using nlohmann::json;

struct DecodeError {
  std::string message;
};

[[noreturn]] void wrongType(const json& v, const char* key, const char* want) {
  throw DecodeError{std::string("cannot unmarshal ") + v.type_name() + " into member \"" + key +
                    "\" of type " + want};
}

// Returns the member when present and not null.
const json* member(const json& obj, const char* key) {
  auto it = obj.find(key);
  if (it == obj.end() || it->is_null()) return nullptr;
  return &*it;
}

void readString(const json& obj, const char* key, std::string& out) {
  if (const json* v = member(obj, key)) {
    if (!v->is_string()) wrongType(*v, key, "string");
    out = v->get<std::string>();
  }
}

void readBool(const json& obj, const char* key, bool& out) {
  if (const json* v = member(obj, key)) {
    if (!v->is_boolean()) wrongType(*v, key, "bool");
    out = v->get<bool>();
  }
}

int64_t toInt(const json& v, const char* key) {
  if (v.is_number_integer() && !(v.is_number_unsigned() && v.get<uint64_t>() > INT64_MAX)) {
    return v.get<int64_t>();
  }
  wrongType(v, key, "int");
}

void readInt(const json& obj, const char* key, int64_t& out) {
  if (const json* v = member(obj, key)) out = toInt(*v, key);
}

const json* objectMember(const json& obj, const char* key) {
  const json* v = member(obj, key);
  if (v != nullptr && !v->is_object()) wrongType(*v, key, "object");
  return v;
}

const json* arrayMember(const json& obj, const char* key) {
  const json* v = member(obj, key);
  if (v != nullptr && !v->is_array()) wrongType(*v, key, "array");
  return v;
}

void requireObject(const json& v, const char* what) {
  if (!v.is_object()) {
    throw DecodeError{std::string("cannot unmarshal ") + v.type_name() + " into " + what};
  }
}

PFInput decodeInput(const json& j) {
  PFInput in;
  if (j.is_null()) return in;
  requireObject(j, "PFInput");
  readString(j, "name", in.Name);
  readString(j, "value", in.Value);
  readString(j, "displayValue", in.DisplayValue);
  readBool(j, "scriptActive", in.ScriptActive);
  if (const json* s = member(j, "script")) in.Script = *s;
  readString(j, "label", in.Label);
  readString(j, "internalType", in.InternalType);
  readBool(j, "mandatory", in.Mandatory);
  readInt(j, "order", in.Order);
  if (const json* p = objectMember(j, "parameter")) {
    readString(*p, "label", in.Parameter.Label);
    readString(*p, "name", in.Parameter.Name);
    readString(*p, "type", in.Parameter.Type);
    readString(*p, "type_label", in.Parameter.TypeLabel);
    readBool(*p, "mandatory", in.Parameter.Mandatory);
    readString(*p, "reference", in.Parameter.Reference);
  }
  return in;
}

std::vector<PFInput> decodeInputs(const json& obj) {
  std::vector<PFInput> inputs;
  if (const json* arr = arrayMember(obj, "inputs")) {
    for (const auto& e : *arr) inputs.push_back(decodeInput(e));
  }
  return inputs;
}

template <class T>
std::vector<T> decodeInstances(const json& data, const char* key) {
  std::vector<T> out;
  const json* arr = arrayMember(data, key);
  if (arr == nullptr) return out;
  for (const auto& e : *arr) {
    T inst;
    if (!e.is_null()) {
      requireObject(e, key);
      readString(e, "id", inst.ID);
      readString(e, "uiUniqueIdentifier", inst.UIUniqueIdentifier);
      readString(e, "name", inst.Name);
      readString(e, "order", inst.Order);
      inst.Inputs = decodeInputs(e);
    }
    out.push_back(std::move(inst));
  }
  return out;
}

ProcessFlowData decodeData(const json& d) {
  ProcessFlowData data;
  readString(d, "id", data.ID);
  readString(d, "name", data.Name);
  data.ActionInstances = decodeInstances<PFActionInstance>(d, "actionInstances");
  data.FlowLogicInstances = decodeInstances<PFFlowLogicInstance>(d, "flowLogicInstances");
  data.SubFlowInstances = decodeInstances<PFSubFlowInstance>(d, "subFlowInstances");
  if (const json* arr = arrayMember(d, "triggerInstances")) {
    for (const auto& e : *arr) {
      PFTriggerInstance t;
      if (!e.is_null()) {
        requireObject(e, "triggerInstances");
        readString(e, "id", t.ID);
        readString(e, "name", t.Name);
        readString(e, "type", t.Type);
        readString(e, "triggerType", t.TriggerType);
        readString(e, "triggerDefinitionId", t.TriggerDefinitionID);
        readString(e, "flowSysId", t.FlowSysID);
        readString(e, "comment", t.Comment);
        t.Inputs = decodeInputs(e);
      }
      data.TriggerInstances.push_back(std::move(t));
    }
  }
  if (const json* stages = objectMember(d, "stages")) {
    for (const auto& [key, s] : stages->items()) {
      PFStage st;
      if (!s.is_null()) {
        requireObject(s, "stages");
        readString(s, "id", st.ID);
        readString(s, "stageId", st.StageID);
        readString(s, "label", st.Label);
        readString(s, "value", st.Value);
        readInt(s, "order", st.Order);
        if (const json* idx = arrayMember(s, "componentIndexes")) {
          for (const auto& i : *idx) st.ComponentIndexes.push_back(toInt(i, "componentIndexes"));
        }
        readBool(s, "alwaysShow", st.AlwaysShow);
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
    if (j.is_null()) return resp;
    requireObject(j, "ProcessFlowResponse");
    if (const json* result = objectMember(j, "result")) {
      if (const json* data = objectMember(*result, "data")) resp.Result.Data = decodeData(*data);
    }
  } catch (const DecodeError& e) {
    return util::Error(e.message);
  }
  return resp;
}

util::Result<ProcessFlowResponse> FetchProcessFlow(const Client& c, const std::string& flowID) {
  HttpRequest req;
  req.method = "GET";
  req.url = c.BaseURL() + "/api/now/processflow/flow/" + flowID +
            "?sysparm_transaction_scope=global";
  // A fresh deadline, not the command's context: an interrupt does not abort this call.
  req.ctx = util::Context::Background().WithTimeout(kRequestTimeout);
  if (auto st = c.SetAuth(req); !st) return st.error().Wrap("apply auth");
  req.SetHeader("Accept", "application/json");

  auto resp = c.Http().Send(req);
  if (!resp) return resp.error().Wrap("processflow HTTP request");
  if (resp->bodyError) return resp->bodyError->Wrap("read processflow response");
  switch (resp->status) {
    case 200: {
      auto decoded = DecodeProcessFlowResponse(resp->body);
      if (!decoded) return decoded.error().Wrap("decode processflow JSON");
      return decoded;
    }
    case 401:
      return util::ErrUnauthorized();
    case 404:
      return util::Error("processflow API not available (404) for flow " + flowID);
    default:
      return util::Error::Api(static_cast<int>(resp->status),
                              util::CutWithEllipsis(resp->body, kAPIErrorBodyLimit));
  }
}

}  // namespace sn
