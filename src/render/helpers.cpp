/*
 * Formats field values, wraps text and maps internal type names to display labels. The functions
 * share no changing state: the label table is built once and then only read. typeDisplay builds on
 * typeLabel, relying on it to return an unknown type unchanged.
 */
#include "render/helpers.h"

#include <unordered_map>

#include "util/text.h"

namespace render {

std::string orNone(std::string_view s) { return s.empty() ? "(none)" : std::string(s); }
std::string boolStr(bool b) { return b ? "true" : "false"; }
std::string yesNo(bool b) { return b ? "yes" : "no"; }
std::string formatDate(std::string_view s) { return std::string(s.substr(0, 10)); }
std::string orName(std::string_view label, std::string_view name) {
  return std::string(label.empty() ? name : label);
}
// Returns the first value that is not empty, in argument order, or an empty string when there is
// none.
std::string coalesce(std::initializer_list<std::string_view> values) {
  for (auto v : values) {
    if (!v.empty()) return std::string(v);
  }
  return "";
}

void printFieldC(std::ostream& w, std::string_view label, std::string_view value, const Options& opts) {
  std::string padded = std::string(label) + ":";
  // A label of 14 bytes or more, colon included, is not cut; its value just starts further right.
  if (padded.size() < 14) padded.append(14 - padded.size(), ' ');
  w << opts.colorLabel(padded) << " " << util::EscapeControls(value) << "\n";
}

// Each input line is wrapped on its own and an empty one yields an empty line. With width 7, "aaa
// bbb cc" gives "aaa bbb" (3 + 1 + 3 fits) and then "cc" (7 + 1 + 2 does not).
std::vector<std::string> wrapText(std::string_view text, size_t width) {
  std::vector<std::string> lines;
  for (std::string_view piece : util::Split(text, "\n")) {
    piece = util::TrimSpace(piece);
    if (piece.empty()) {
      lines.emplace_back();
      continue;
    }
    std::string line;
    size_t i = 0;
    while (i < piece.size()) {
      // Skip a run of white space, then take one word.
      size_t len = 0;
      while (i < piece.size() && util::IsUnicodeSpace(util::DecodeRune(piece, i, len))) i += len;
      const size_t start = i;
      while (i < piece.size() && !util::IsUnicodeSpace(util::DecodeRune(piece, i, len))) i += len;
      // No word was taken, so only white space was left; stopping here keeps an empty word out of
      // the line.
      if (i == start) break;
      const std::string_view word = piece.substr(start, i - start);
      if (line.empty()) {
        // A word that starts a line is taken without a width check, which is how a word longer
        // than the width stays whole.
        line = word;
      } else if (line.size() + 1 + word.size() <= width) {
        line += " ";
        line += word;
      } else {
        lines.push_back(line);
        line = word;
      }
    }
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

std::string typeLabel(std::string_view t) {
  // Keys and labels are views of string literals, which live as long as the program, so the table
  // can be static without owning text.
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
  // No label in the table equals its key, so a difference means the type was found. An unknown
  // type falls back to its base: "my_type" with base "string" shows "String".
  if (label != t) return label;
  if (base.empty()) return std::string(t);
  if (base != t) return typeLabel(base);
  return std::string(t);
}

std::string quoteValue(std::string_view s) { return util::Quote(s); }

}  // namespace render
