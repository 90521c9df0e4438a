/*
 * Turns raw stored values, which may be JSON objects, queries joined by ^, flags or ids, into text
 * a person can read. HumanizeValue is the entry point and tries the formatters in turn; those
 * before the last signal "not mine" with an empty string. The object formatters share
 * ParseFlatObject and stringMember and give up when a member they read has an unexpected type. The
 * query path splits the text into tokens, rewrites each condition from the operator table and
 * joins the words again. No state is kept between calls.
 */
#include "render/value_format.h"

#include <cctype>

#include "render/value_format_detail.h"
#include "util/flat_object.h"
#include "util/sys_id.h"
#include "util/text.h"

namespace render {

namespace {

using util::FlatValue;
using Members = std::map<std::string, FlatValue>;

// Reads string members; false when one of them has another JSON type.
bool stringMember(const Members& m, std::string_view key, std::string& out) {
  const FlatValue* v = util::FindFlatMember(m, key);
  // An absent or null member counts as success and leaves out untouched, so callers pass in an
  // empty string to see it as empty.
  if (v == nullptr || v->kind == FlatValue::Kind::Null) return true;
  if (v->kind != FlatValue::Kind::String) return false;
  out = v->text;
  return true;
}

// A JSON number literal: -?(0|[1-9]\d*)(\.\d+)?([eE][+-]?\d+)?
bool isNumberLiteral(std::string_view s) {
  // The cursor moves forward over each part, and the final test demands that nothing is left over.
  // "-0.5e3" passes; "01" stops after the zero and fails, as do "" and "5.".
  size_t i = 0;
  auto digits = [&] {
    const size_t start = i;
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) ++i;
    return i > start;
  };
  if (i < s.size() && s[i] == '-') ++i;
  if (i < s.size() && s[i] == '0') {
    ++i;
  } else if (!digits()) {
    return false;
  }
  if (i < s.size() && s[i] == '.') {
    ++i;
    if (!digits()) return false;
  }
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) ++i;
    if (!digits()) return false;
  }
  return i == s.size();
}

struct DateObject {
  std::string action, dateType, date, duration, durationType, schedule, scheduleLabel;
};

// False means the text isn't a date object of the expected shape; d may be partly filled by then,
// so its content must not be used. Missing keys stay empty.
bool readDateObject(std::string_view value, DateObject& d) {
  auto m = util::ParseFlatObject(value);
  if (!m) return false;
  if (!stringMember(*m, "action", d.action) || !stringMember(*m, "date_type", d.dateType) ||
      !stringMember(*m, "date", d.date) || !stringMember(*m, "duration_type", d.durationType) ||
      !stringMember(*m, "schedule", d.schedule) || !stringMember(*m, "schedule_label", d.scheduleLabel)) {
    return false;
  }
  if (const FlatValue* v = util::FindFlatMember(*m, "duration"); v != nullptr) {
    if (v->kind == FlatValue::Kind::Number) {
      d.duration = v->text;
    } else if (v->kind == FlatValue::Kind::String) {
      // A duration may also come as a string, but it has to be a number literal. An empty string
      // therefore rejects the whole object, while null or a missing key just leaves the duration
      // empty.
      if (!isNumberLiteral(v->text)) return false;
      d.duration = v->text;
    } else if (v->kind != FlatValue::Kind::Null) {
      return false;
    }
  }
  return true;
}

// noValue marks an operator that stands alone: text after its code is dropped.
struct Operator {
  const char* code;
  const char* replacement;
  bool noValue;
};

// The order matters, because formatQueryCondition takes the first entry it finds in the condition.
// A code must come before every shorter code it contains: ">=" before ">" and "=", "NOT LIKE"
// before "LIKE", and "ANYTHING" and "EMPTYSTRING" before "IN".
const Operator kOperators[] = {
    {"ISNOTEMPTY", " is not empty", true},
    {"EMPTYSTRING", " is empty string", true},
    {"VALCHANGES", " changes", true},
    {"ANYTHING", " is anything", true},
    {"ISEMPTY", " is empty", true},
    {"STARTSWITH", " starts with ", false},
    {"ENDSWITH", " ends with ", false},
    {"CHANGESFROM", " changes from ", false},
    {"CHANGESTO", " changes to ", false},
    {"NOT LIKE", " not like ", false},
    {"NOTLIKE", " not like ", false},
    {"NOT IN", " not in ", false},
    {"NOTIN", " not in ", false},
    {"GT_FIELD", " > field ", false},
    {"LT_FIELD", " < field ", false},
    {"BETWEEN", " between ", false},
    {"NSAMEAS", " not same as ", false},
    {"DYNAMIC", " is (dynamic) ", false},
    {"SAMEAS", " same as ", false},
    {"LIKE", " contains ", false},
    {"IN", " in ", false},
    {"!=", " != ", false},
    {">=", " >= ", false},
    {"<=", " <= ", false},
    {">", " > ", false},
    {"<", " < ", false},
    {"=", " = ", false},
};

}  // namespace

// Needs a duration type, and a date or a duration other than 0, to give any text. Duration 1, type
// "days" and date "{{x}}" give "1 day from x"; a date type other than actual, a schedule, or an
// action other than none follows in parentheses.
std::string FormatDateObject(std::string_view value) {
  if (value.empty() || value.front() != '{') return "";
  DateObject d;
  if (!readDateObject(value, d) || d.durationType.empty()) return "";
  std::vector<std::string> parts;
  if (!d.duration.empty() && d.duration != "0") {
    std::string type = d.durationType;
    // Compared as text, so only a plain "1" becomes singular; "1.0" keeps the plural.
    if (d.duration == "1" && util::EndsWith(type, "s")) type.pop_back();
    parts.push_back(d.duration + " " + type);
  }
  // An empty pair of double braces counts as no date; around other text the braces are stripped.
  if (!d.date.empty() && d.date != "{{}}") {
    std::string date = d.date;
    if (util::StartsWith(date, "{{") && util::EndsWith(date, "}}") && date.size() >= 4) {
      date = date.substr(2, date.size() - 4);
    }
    if (!date.empty()) parts.push_back("from " + date);
  }
  if (parts.empty()) return "";
  std::string main = util::Join(parts, " ");
  std::vector<std::string> notes;
  if (!d.dateType.empty() && d.dateType != "actual") notes.push_back(d.dateType + " time");
  if (!d.scheduleLabel.empty()) {
    notes.push_back("schedule: " + d.scheduleLabel);
  } else if (!d.schedule.empty()) {
    notes.push_back("schedule: " + d.schedule);
  }
  if (!d.action.empty() && d.action != "none") notes.push_back("action: " + d.action);
  if (notes.empty()) return main;
  return main + " (" + util::Join(notes, ", ") + ")";
}

namespace detail {

// Each pass starts either on a joint or on condition text. "a=1^ORb=2" gives the condition "a=1",
// OR and the condition "b=2". Neighbouring joints give tokens with no condition between them.
std::vector<QueryToken> tokenizeEncodedQuery(std::string_view q) {
  std::vector<QueryToken> tokens;
  size_t i = 0;
  while (i < q.size()) {
    if (q[i] != '^') {
      size_t end = q.find('^', i);
      if (end == std::string_view::npos) end = q.size();
      tokens.push_back({"cond", std::string(q.substr(i, end - i))});
      i = end;
      continue;
    }
    const std::string_view rest = q.substr(i + 1);
    if (util::StartsWith(rest, "NQ")) {
      tokens.push_back({"NQ", ""});
      i += 3;
    } else if (util::StartsWith(rest, "ORDERBY")) {
      // Only the ^ is skipped, so ORDERBY stays at the front of the next condition, where
      // formatQueryCondition looks for it. This case must precede the OR one, which would cut off
      // its first two letters.
      tokens.push_back({"AND", ""});
      i += 1;
    } else if (util::StartsWith(rest, "OR")) {
      tokens.push_back({"OR", ""});
      i += 3;
    } else {
      tokens.push_back({"AND", ""});
      i += 1;
    }
  }
  return tokens;
}

std::string formatQueryCondition(std::string_view c) {
  // ORDERBYDESC also starts with ORDERBY, so it is tested first; otherwise DESC would end up in
  // the field name.
  if (util::StartsWith(c, "ORDERBYDESC")) return "sort: " + std::string(c.substr(11)) + " (desc)";
  if (util::StartsWith(c, "ORDERBY")) return "sort: " + std::string(c.substr(7));
  for (const auto& op : kOperators) {
    const size_t p = c.find(op.code);
    // A code at the very start leaves no field name, so the entry is passed over.
    if (p == std::string_view::npos || p == 0) continue;
    const std::string field(c.substr(0, p));
    const std::string rest(c.substr(p + std::char_traits<char>::length(op.code)));
    if (op.noValue) return field + op.replacement;
    const std::string_view repl = op.replacement;
    // Lists are spaced out and bracketed: "stateIN1,2" becomes "state in (1, 2)".
    if (util::EndsWith(repl, " in ")) {  // " in " and " not in "
      std::vector<std::string> items;
      for (auto item : util::Split(rest, ",")) items.emplace_back(item);
      return field + op.replacement + "(" + util::Join(items, ", ") + ")";
    }
    return field + op.replacement + rest;
  }
  return std::string(c);
}

}  // namespace detail

std::string FormatEncodedQuery(std::string_view value) {
  // A value without ^ is not taken as a query, so a lone "a=1" stays as it is.
  if (value.find('^') == std::string_view::npos) return "";
  // JSON text can contain a ^ and must not be cut up as a query.
  if (!value.empty() && (value.front() == '{' || value.front() == '[')) return "";
  std::vector<std::string> words;
  // Stays false when no condition could be put into words, and the value is then left to the later
  // formatters. "active=true^ORpriority<=2" sets it and gives "active = true OR priority <= 2".
  bool changed = false;
  for (const auto& t : detail::tokenizeEncodedQuery(value)) {
    if (t.Kind == "NQ") {
      words.push_back(";");
    } else if (t.Kind == "cond") {
      std::string readable = detail::formatQueryCondition(t.Text);
      if (readable != t.Text) changed = true;
      words.push_back(std::move(readable));
    } else {
      words.push_back(t.Kind);
    }
  }
  return changed ? util::Join(words, " ") : "";
}

// The display member wins over display_value. The value member is read only to check its type. An
// empty result makes FlattenDisplayValueObjects keep the object as it stands.
std::string detail::tryExtractDisplay(std::string_view objectText) {
  auto m = util::ParseFlatObject(objectText);
  if (!m) return "";
  std::string display, displayValue, value;
  if (!stringMember(*m, "display", display) || !stringMember(*m, "display_value", displayValue) ||
      !stringMember(*m, "value", value)) {
    return "";
  }
  return !display.empty() ? display : displayValue;
}

std::string FlattenDisplayValueObjects(std::string_view value) {
  // Without either key no object could be replaced, so the scan is skipped.
  if (value.find("\"display\"") == std::string_view::npos &&
      value.find("\"display_value\"") == std::string_view::npos) {
    return std::string(value);
  }
  std::string out;
  bool replaced = false;
  size_t i = 0;
  while (i < value.size()) {
    if (value[i] != '{') {
      out.push_back(value[i++]);
      continue;
    }
    // Find the matching "}" outside JSON strings.
    size_t depth = 0, j = i;
    bool inString = false, matched = false;
    // The scan starts on the opening brace, so depth is at least 1 before a closing one can lower
    // it. A backslash inside a string steps over the next character, so an escaped quote doesn't
    // end the string.
    for (; j < value.size(); ++j) {
      const char c = value[j];
      if (inString) {
        if (c == '\\') ++j;
        else if (c == '"') inString = false;
        continue;
      }
      if (c == '"') inString = true;
      else if (c == '{') ++depth;
      else if (c == '}' && --depth == 0) {
        matched = true;
        break;
      }
    }
    // With an unclosed brace the rest is copied as it stands and the scan ends.
    if (!matched) {
      out.append(value.substr(i));
      break;
    }
    const std::string_view object = value.substr(i, j - i + 1);
    const std::string display = detail::tryExtractDisplay(object);
    if (!display.empty()) {
      out += display;
      replaced = true;
    } else {
      // Copied whole, so objects nested inside it are not looked at.
      out.append(object);
    }
    i = j + 1;
  }
  return replaced ? out : std::string(value);
}

// Accepts only a value that is one object as a whole, and keeps the stored value beside the
// display text. Ok is set only when there is display text; each failure returns an empty result,
// never a half-filled one.
DisplayObject ParseDisplayValueObject(std::string_view value) {
  const std::string_view t = util::TrimSpace(value);
  if (t.size() < 2 || t.front() != '{' || t.back() != '}') return {};
  auto m = util::ParseFlatObject(t);
  if (!m) return {};
  DisplayObject d;
  std::string displayValue;
  if (!stringMember(*m, "display", d.Display) || !stringMember(*m, "display_value", displayValue) ||
      !stringMember(*m, "value", d.Value)) {
    return {};
  }
  if (d.Display.empty()) d.Display = displayValue;
  if (d.Display.empty()) return {};
  d.Ok = true;
  return d;
}

std::string FormatBoolean(std::string_view value, std::string_view type) {
  // Without this test a 0 or 1 in a numeric field would turn into No or Yes.
  if (type != "boolean") return "";
  const std::string v = util::ToLower(util::TrimSpace(value));
  if (v == "1" || v == "true") return "Yes";
  if (v == "0" || v == "false") return "No";
  return "";
}

std::string AnnotateSysID(std::string_view value) {
  const std::string_view t = util::TrimSpace(value);
  if (!util::IsSysID(t)) return "";
  return std::string(t) + " [sys_id]";
}

std::string HumanizeValue(std::string_view value, std::string_view type) {
  if (std::string s = FormatDateObject(value); !s.empty()) return s;
  // A readable query is flattened as well, since its conditions can hold display objects.
  if (std::string s = FormatEncodedQuery(value); !s.empty()) return FlattenDisplayValueObjects(s);
  if (std::string s = FormatBoolean(value, type); !s.empty()) return s;
  if (std::string s = AnnotateSysID(value); !s.empty()) return s;
  return FlattenDisplayValueObjects(value);
}

}  // namespace render
