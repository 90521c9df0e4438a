/*
 * Reads, filters, sorts and renders table rows held as JSON. FieldOf is the common base: it
 * reduces the shapes a field may have to a value and a display text, and the rest goes through it.
 * ApplyEncodedQuery cuts off the sort clause, parses the conditions once, tests each row and then
 * sorts the matches. RenderRow shapes a row for output and can take display texts from an index
 * made by IndexReferenceDisplays.
 */
#include "rows.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

#include "util/sys_id.h"
#include "util/text.h"

namespace fake {

namespace {

std::vector<std::string> split(std::string_view s, std::string_view sep) {
  std::vector<std::string> out;
  for (auto piece : util::Split(s, sep)) out.emplace_back(piece);
  return out;
}

// The operators a condition may use, longest first so that "!=" wins over "=".
enum class Operator { In, NotIn, StartsWith, EndsWith, NotLike, Like, NotEquals, Equals };
struct OperatorSpelling {
  const char* text;
  Operator op;
};
// The text is compared at a fixed position and the first hit wins, so a new operator that begins
// with the spelling of another must stand before it.
constexpr OperatorSpelling kOperators[] = {
    {"NOT IN", Operator::NotIn},      {"STARTSWITH", Operator::StartsWith},
    {"ENDSWITH", Operator::EndsWith}, {"NOT LIKE", Operator::NotLike},
    {"LIKE", Operator::Like},         {"IN", Operator::In},
    {"!=", Operator::NotEquals},      {"=", Operator::Equals},
};

bool fieldChar(char c) {
  return std::islower(static_cast<unsigned char>(c)) || std::isdigit(static_cast<unsigned char>(c)) || c == '_' ||
         c == '.';
}

// One condition "<field><operator><value>"; field names are lower case, so
// the operator starts at the first character that cannot belong to one.
bool conditionHolds(const nlohmann::json& row, const std::string& cond) {
  // For "stateIN1,2" the scan stops at "I", which gives the field "state", the operator IN and the
  // items "1" and "2". A dotted name is looked up as one plain key. A missing field compares as
  // "", so "state=" holds for a row without it.
  size_t i = 0;
  while (i < cond.size() && fieldChar(cond[i])) ++i;
  const std::string field = cond.substr(0, i);
  const std::string v = FieldOf(row, field).first;
  for (const auto& [text, op] : kOperators) {
    if (cond.compare(i, std::char_traits<char>::length(text), text) != 0) continue;
    const std::string operand = cond.substr(i + std::char_traits<char>::length(text));
    switch (op) {
      case Operator::In:
      case Operator::NotIn: {
        const auto items = split(operand, ",");
        const bool found = std::find(items.begin(), items.end(), v) != items.end();
        return op == Operator::In ? found : !found;
      }
      case Operator::StartsWith: return util::StartsWith(v, operand);
      case Operator::EndsWith: return util::EndsWith(v, operand);
      case Operator::Like: return v.find(operand) != std::string::npos;
      case Operator::NotLike: return v.find(operand) == std::string::npos;
      case Operator::NotEquals: return v != operand;
      case Operator::Equals: return v == operand;
    }
  }
  // A condition without a known operator matches no row, though an OR alternative next to it still
  // can.
  return false;
}

// The whole text must be a number: "10" passes, "10a" and "" do not.
bool numeric(const std::string& s, double& v) {
  if (s.empty()) return false;
  char* end = nullptr;
  v = std::strtod(s.c_str(), &end);
  return end != nullptr && *end == '\0';
}

// One query without "^NQ" as an AND of ORs: "^" joins terms with AND, and a
// term "OR<cond>" is an alternative to the condition before it (OR binds
// tighter than AND). Read once per request, not once per row.
using Conjunction = std::vector<std::vector<std::string>>;
// "active=true^state=1^ORstate=2" becomes two groups, {active=true} and {state=1, state=2}.
Conjunction parseQuery(const std::string& q) {
  Conjunction groups;
  for (const auto& term : split(q, "^")) {
    if (term.empty() || term == "EQ") continue;
    if (util::StartsWith(term, "OR") && !groups.empty()) {
      groups.back().push_back(term.substr(2));
    } else {
      groups.push_back({term});
    }
  }
  return groups;
}

// A query without any terms, such as "EQ" alone, holds for every row.
bool queryHolds(const nlohmann::json& row, const Conjunction& groups) {
  return std::all_of(groups.begin(), groups.end(), [&](const std::vector<std::string>& alternatives) {
    return std::any_of(alternatives.begin(), alternatives.end(),
                       [&](const std::string& c) { return conditionHolds(row, c); });
  });
}

}  // namespace

// Returns the value first and the display text second; without a display_value the value serves as
// both. Inside an object both members must be strings when present, because nlohmann's value()
// throws on another type.
std::pair<std::string, std::string> FieldOf(const nlohmann::json& row, const std::string& name) {
  auto it = row.find(name);
  if (it == row.end() || it->is_null()) return {"", ""};
  if (it->is_string()) return {it->get<std::string>(), it->get<std::string>()};
  if (it->is_object()) {
    std::string v = it->value("value", "");
    std::string d = it->value("display_value", v);
    return {v, d};
  }
  return {it->dump(), it->dump()};
}

// One index over all tables. A row with neither name nor label is still entered, with an empty
// display.
ReferenceDisplays IndexReferenceDisplays(const std::map<std::string, nlohmann::json>& tables) {
  ReferenceDisplays out;
  for (const auto& [table, rows] : tables) {
    for (const auto& r : rows) {
      std::string display = FieldOf(r, "name").second;
      if (display.empty()) display = FieldOf(r, "label").second;
      out[FieldOf(r, "sys_id").first] = std::move(display);
    }
  }
  return out;
}

nlohmann::json RenderRow(const nlohmann::json& row, bool displayAll, const ReferenceDisplays* references) {
  nlohmann::json out = nlohmann::json::object();
  for (auto it = row.begin(); it != row.end(); ++it) {
    if (it->is_number() || it->is_boolean() || it->is_array()) {
      out[it.key()] = *it;  // passed through as it is, for tests of malformed answers
      continue;
    }
    auto [v, d] = FieldOf(row, it.key());
    // Only plain strings are resolved; a field stored as an object keeps the display text it came
    // with. The row's own sys_id is left out, or it would be shown as the row's name.
    if (references != nullptr && it->is_string() && it.key() != "sys_id" && util::IsSysID(v)) {
      if (auto ref = references->find(v); ref != references->end()) d = ref->second;
    }
    if (displayAll) {
      out[it.key()] = {{"value", v}, {"display_value", d}};
    } else {
      out[it.key()] = v;
    }
  }
  return out;
}

nlohmann::json ApplyEncodedQuery(const nlohmann::json& rows, const std::string& query) {
  std::string q = query;
  std::string orderBy;
  bool descending = false;
  if (const size_t p = q.find("ORDERBY"); p != std::string::npos) {
    orderBy = q.substr(p + 7);
    if (util::StartsWith(orderBy, "DESC")) {
      descending = true;
      orderBy = orderBy.substr(4);
    }
    if (const size_t more = orderBy.find('^'); more != std::string::npos) orderBy.resize(more);
    // The "^" before the clause goes too: "active=true^ORDERBYDESCorder" leaves "active=true" and
    // sorts by "order", descending. Whatever follows the sort clause is dropped, so it belongs at
    // the end.
    q.resize(p >= 1 && q[p - 1] == '^' ? p - 1 : p);
  }
  std::vector<Conjunction> queries;
  // Splitting on "^NQ" has to come before the split on "^", which would otherwise break the
  // separator apart.
  for (const auto& one : split(q, "^NQ")) queries.push_back(parseQuery(one));
  nlohmann::json out = nlohmann::json::array();
  for (const auto& row : rows) {
    const bool match = q.empty() || std::any_of(queries.begin(), queries.end(),
                                                [&](const Conjunction& one) { return queryHolds(row, one); });
    if (match) out.push_back(row);
  }
  if (!orderBy.empty()) {
    std::vector<nlohmann::json> sorted(out.begin(), out.end());
    std::stable_sort(sorted.begin(), sorted.end(), [&](const nlohmann::json& a, const nlohmann::json& b) {
      std::string x = FieldOf(a, orderBy).first, y = FieldOf(b, orderBy).first;
      // Swapping the keys, rather than reversing the result, keeps rows with equal keys in their
      // original order.
      if (descending) std::swap(x, y);
      double dx = 0, dy = 0;
      // Numbers compare as numbers, so "9" comes before "10"; as text it would come after.
      if (numeric(x, dx) && numeric(y, dy)) return dx < dy;
      return x < y;
    });
    out = nlohmann::json(sorted);
  }
  return out;
}

}  // namespace fake
