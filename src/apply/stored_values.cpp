#include "apply/stored_values.h"

#include <sodium.h>
#include <zlib.h>

#include <nlohmann/json.hpp>

#include "model/attributes.h"

namespace apply {

namespace {

// gzip of `data` in one member. Compressing text in memory cannot fail short
// of running out of memory, which ends the program anyway.
std::string gzip(std::string_view data) {
  z_stream z{};
  // 15 window bits + 16: a gzip header and trailer instead of zlib's.
  deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
  std::string out(deflateBound(&z, static_cast<uLong>(data.size())) + 32, '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, Z_FINISH);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

}  // namespace

std::string EncodeStoredValues(std::string_view json) {
  const std::string packed = gzip(json);
  const int variant = sodium_base64_VARIANT_ORIGINAL;
  std::string out(sodium_base64_encoded_len(packed.size(), variant), '\0');
  sodium_bin2base64(out.data(), out.size(), reinterpret_cast<const unsigned char*>(packed.data()), packed.size(),
                    variant);
  out.resize(out.size() - 1);  // the terminating NUL
  return out;
}

namespace {

nlohmann::ordered_json attributesObject(const std::string& text) {
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  for (const auto& [key, value] : model::parseAttributes(text)) out[key] = value;
  return out;
}

nlohmann::ordered_json parameterJSON(const InputParameter& p) {
  // The members and their order as the designer writes them.
  return nlohmann::ordered_json{
      {"children", nlohmann::ordered_json::array()},
      {"id", p.id},
      {"label", p.label.empty() ? p.name : p.label},
      {"name", p.name},
      {"type", p.type.empty() ? "string" : p.type},
      {"typeLabel", p.typeLabel},
      {"order", p.order},
      {"extended", false},
      {"mandatory", p.mandatory},
      {"readOnly", false},
      {"hint", ""},
      {"maxsize", p.maxsize},
      {"reference", p.reference},
      {"reference_display", p.referenceDisplay},
      {"fDataStructure", ""},
      {"choices", nlohmann::ordered_json::array()},
      {"defaultChoices", nlohmann::ordered_json::array()},
      {"choiceOption", ""},
      {"table", p.reference},
      {"columnName", ""},
      {"defaultValue", p.defaultValue},
      {"use_dependent", !p.dependentOn.empty()},
      {"fShowReferenceFinder", false},
      {"local", false},
      {"attributes", attributesObject(p.attributes)},
      {"sysClassName", ""},
      {"ref_qual", ""},
      {"dependent_on", p.dependentOn},
  };
}

nlohmann::ordered_json entryJSON(const ValueEntry& e) {
  nlohmann::ordered_json j{
      {"id", e.id},
      {"name", e.name},
      {"value", e.script.empty() ? e.value : ""},
      {"displayValue", e.script.empty() ? e.displayValue : ""},
      {"children", nlohmann::ordered_json::array()},
      {"parameter", parameterJSON(e.parameter)},
      {"scriptActive", !e.script.empty()},
  };
  if (!e.script.empty()) j["script"] = {{e.name, {{"scriptActive", true}, {"script", e.script}}}};
  return j;
}

nlohmann::ordered_json entriesJSON(const std::vector<ValueEntry>& entries) {
  nlohmann::ordered_json out = nlohmann::ordered_json::array();
  for (const auto& e : entries) out.push_back(entryJSON(e));
  return out;
}

}  // namespace

std::string ActionValuesJSON(const std::vector<ValueEntry>& entries) { return entriesJSON(entries).dump(); }

std::string LogicValuesJSON(const std::map<std::string, std::vector<ValueEntry>>& lists) {
  static const std::vector<ValueEntry> kNone;
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  for (const char* list :
       {"outputsToAssign", "inputs", "variables", "decisionTableInputs", "dynamicInputs", "workflowInputs"}) {
    auto it = lists.find(list);
    out[list] = entriesJSON(it == lists.end() ? kNone : it->second);
  }
  return out.dump();
}

}  // namespace apply
