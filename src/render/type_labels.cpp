/*
 * Translates internal type codes into names for display. typeLabel looks a code up in a fixed
 * table, and typeDisplay builds on it to try a base type when the code itself has no entry.
 */
#include "render/type_labels.h"

#include <unordered_map>

namespace render {

std::string typeLabel(std::string_view t) {
  // Built once, on the first call; the views point at string literals, so they stay valid. Codes
  // are matched exactly, case included, and an unknown one comes back unchanged.
  static const std::unordered_map<std::string_view, std::string_view> kLabels = {
      {"url", "URL"},
      {"GUID", "Sys ID (GUID)"},
      {"html", "HTML"},
      {"json", "JSON"},
      {"email", "Email"},
      {"choice", "Choice"},
      {"object", "Object"},
      {"string", "String"},
      {"integer", "Integer"},
      {"longint", "Long Integer"},
      {"records", "Records"},
      {"boolean", "True/False"},
      {"decimal", "Decimal"},
      {"currency", "Currency"},
      {"password2", "Password (Encrypted)"},
      {"reference", "Reference"},
      {"glide_list", "List"},
      {"table_name", "Table Name"},
      {"conditions", "Conditions"},
      {"field_list", "Field List"},
      {"field_name", "Field Name"},
      {"name_values", "Name/Values"},
      {"slushbucket", "Slush Bucket"},
      {"document_id", "Document ID"},
      {"multi_small", "Multi-line Text"},
      {"array.object", "Array of Objects"},
      {"array.string", "Array of Strings"},
      {"journal_input", "Journal Input"},
      {"glide_duration", "Duration"},
      {"template_value", "Template Value"},
      {"approval_rules", "Approval Rules"},
      {"dynamic_object", "Dynamic Object"},
      {"glide_date_time", "Date/Time"},
      {"translated_text", "Translated Text"},
      {"string_full_utf8", "String (Full UTF-8)"},
      {"calendar_date_time", "Calendar Date/Time"},
      {"schedule_date_time", "Schedule Date/Time"},
  };
  auto it = kLabels.find(t);
  return std::string(it == kLabels.end() ? t : it->second);
}

std::string typeDisplay(std::string_view t, std::string_view base) {
  std::string label = typeLabel(t);
  // A changed text is the sign that the code was found, so no table entry may have a label equal
  // to its code. An unlisted "my_type" with base "string" gives "String"; with an empty base it
  // stays "my_type".
  if (label != t) return label;
  if (base.empty()) return std::string(t);
  if (base != t) return typeLabel(base);
  return std::string(t);
}

}  // namespace render
