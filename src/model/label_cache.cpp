/*
 * Reads a JSON array into pills by two routes. simdjson's tape is tried first; at any mismatch
 * that route gives up without a message, and the whole text is read again through a nlohmann-json
 * document, which either succeeds or words the error. Both routes walk the same compile-time
 * member lists, pick an overload by the type of the field, and end each pill in finishPill, which
 * derives further fields from those just read. The two sets of overloads must therefore accept the
 * same input and give the same values.
 */
#include "model/label_cache.h"
#include "model/label_cache_detail.h"

#include <array>
#include <nlohmann/json.hpp>
#include <optional>
#include <tuple>
#include <utility>

#include "util/json_read.h"
#include "util/json_tape.h"
#include "util/strict_json.h"
#include "util/text.h"

namespace model {

namespace {

using nlohmann::json;

// Label cache members match without regard to letter case.
constexpr util::StrictJson kFields(util::StrictJson::Match::IgnoreCase);

// The key and the wanted type end up in the message as, for example, "choices" of type object,
// with the key in quotes.
[[noreturn]] void wrongType(const json& v, std::string_view key, const char* want) {
  util::ThrowJsonShape(v, "\"" + std::string(key) + "\" of type " + want);
}

// `key` is the name of the member that holds the map, used for the error message, not the name of
// an entry. A null entry becomes an empty string; any other value that is not a string fails the
// reading.
StringMap stringMap(const json& v, std::string_view key) {
  if (!v.is_object()) wrongType(v, key, "object");
  StringMap m;
  for (auto it = v.begin(); it != v.end(); ++it) {
    if (it->is_null()) {
      m[it.key()] = "";
      continue;
    }
    if (!it->is_string()) wrongType(*it, key, "string");
    m[it.key()] = it->get<std::string>();
  }
  return m;
}

// One member of a record: its name in the label cache and the field it fills.
template <class Record, class Field>
struct Member {
  std::string_view name;
  Field Record::*field;
};
// Deduces both template arguments from the member pointer, so the lists below need not spell out
// field types.
template <class Record, class Field>
constexpr Member<Record, Field> member(std::string_view name, Field Record::*field) {
  return {name, field};
}
// A member that is read and checked for its type, then dropped.
struct DroppedBool {
  std::string_view name;
};

// The members of a choice and of a pill, each once, in the order they are
// read. Both readers below (nlohmann-json's document and simdjson's tape) read
// through these lists, so that a member added here is read by both.
constexpr auto kChoiceMembers = std::make_tuple(
    member("label", &Choice::Label), member("value", &Choice::Value), member("order", &Choice::Order),
    member("image", &Choice::Image), member("missing", &Choice::Missing), member("reference", &Choice::IsRef),
    member("selected", &Choice::Selected), member("rawLabel", &Choice::RawLabel),
    member("parameters", &Choice::Parameters), DroppedBool{"used"});
// The order also decides which of several wrongly typed members the nlohmann reader reports, since
// it stops at the first one.
constexpr auto kPillMembers = std::make_tuple(
    member("name", &DataPill::Name), member("label", &DataPill::Label), member("type", &DataPill::Type),
    member("base_type", &DataPill::BaseType), member("reference", &DataPill::Reference),
    member("reference_display", &DataPill::RefDisplay), member("parent_table_name", &DataPill::ParentTable),
    member("column_name", &DataPill::ColumnName), member("choices", &DataPill::Choices),
    member("usedInstances", &DataPill::UsedBy), member("attributes", &DataPill::Attributes));

// Calls `visit(index, member)` for each member of the list, the index as a
// compile-time constant.
template <class Members, class Visit>
void forEachMember(const Members& members, Visit&& visit) {
  // The comma fold runs strictly from left to right, so members are visited in list order. The
  // index arrives as a type, which lets the visitor use it where a constant is needed.
  [&]<size_t... I>(std::index_sequence<I...>) {
    (visit(std::integral_constant<size_t, I>{}, std::get<I>(members)), ...);
  }
  (std::make_index_sequence<std::tuple_size_v<Members>>{});
}

// The names of a member list, for the tape's lookup.
template <class Members>
constexpr auto memberNames(const Members& members) {
  return std::apply([](const auto&... m) { return std::array<std::string_view, sizeof...(m)>{m.name...}; }, members);
}

// Declared ahead because the overload for a list of choices calls it, while its own body needs the
// overloads.
Choice readChoice(const json& c);

// One overload for each field type in the lists. A member of a new type needs an overload here and
// another among the tapeMember functions.
template <class R>
void readMember(const json& obj, const Member<R, std::string>& m, R& r) {
  r.*m.field = kFields.String(obj, m.name);
}
template <class R>
void readMember(const json& obj, const Member<R, double>& m, R& r) {
  r.*m.field = kFields.Number(obj, m.name);
}
template <class R>
void readMember(const json& obj, const Member<R, bool>& m, R& r) {
  r.*m.field = kFields.Bool(obj, m.name);
}
template <class R>
void readMember(const json& obj, const DroppedBool& m, R&) {
  (void)kFields.Bool(obj, m.name);
}
template <class R>
void readMember(const json& obj, const Member<R, StringMap>& m, R& r) {
  // When the member is not found, the field keeps the value it was constructed with.
  if (const json* p = kFields.Member(obj, m.name)) r.*m.field = stringMap(*p, m.name);
}
template <class R>
void readMember(const json& obj, const Member<R, std::vector<Choice>>& m, R& r) {
  if (const json* choices = kFields.Array(obj, m.name)) {
    for (const auto& c : *choices) (r.*m.field).push_back(readChoice(c));
  }
}
template <class R>
void readMember(const json& obj, const Member<R, UsedByMap>& m, R& r) {
  const json* used = kFields.Object(obj, m.name);
  if (used == nullptr) return;
  for (auto it = used->begin(); it != used->end(); ++it) {
    // A null list still makes an entry, with no names, and a null name becomes an empty one: {"a":
    // null, "b": ["x", null]} gives a no names and b the two names "x" and "".
    std::vector<std::string> names;
    if (!it->is_null()) {
      if (!it->is_array()) wrongType(*it, m.name, "array");
      for (const auto& n : *it) {
        if (n.is_null()) {
          names.emplace_back();
          continue;
        }
        if (!n.is_string()) wrongType(n, m.name, "string");
        names.push_back(n.get<std::string>());
      }
    }
    (r.*m.field)[it.key()] = std::move(names);
  }
}

Choice readChoice(const json& c) {
  Choice ch;
  // A null choice is kept as a default one, so the list has as many choices as the array has
  // elements.
  if (c.is_null()) return ch;
  if (!c.is_object()) wrongType(c, "choices", "object");
  forEachMember(kChoiceMembers, [&](auto, const auto& m) { readMember(c, m, ch); });
  return ch;
}

void finishPill(DataPill& pill);

DataPill readPill(const json& p) {
  DataPill pill;
  if (!p.is_null() && !p.is_object()) wrongType(p, "pill", "object");
  // A null pill skips the members but still goes through finishPill, which makes it visible in the
  // UI like any pill without attributes.
  if (p.is_object()) forEachMember(kPillMembers, [&](auto, const auto& m) { readMember(p, m, pill); });
  finishPill(pill);
  return pill;
}

// What a pill's name, type and attributes say about it.
void finishPill(DataPill& pill) {
  // A missing attribute reads as "", so the tests below cannot tell it from an empty one.
  auto attr = [&](const char* k) -> std::string {
    auto it = pill.Attributes.find(k);
    return it == pill.Attributes.end() ? "" : it->second;
  };
  pill.IsErrorOutput =
      util::EndsWith(pill.Name, ".__action_status__") || util::EndsWith(pill.Name, ".__dont_treat_as_error__");
  // The defaults differ: a pill is visible unless the attribute is exactly "false", and dynamic by
  // attribute only if it is exactly "true".
  pill.VisibleInUI = attr("visible_in_ui") != "false";
  pill.IsDynamic = pill.Type == "dynamic_object" || attr("dynamic") == "true";
  if (!pill.Attributes.empty()) {
    pill.CatalogType = attr("catalogType");
    pill.CatalogLabel = attr("catalogTypeLabel");
    // Being inside the attributes check, this leaves ArrayChild unset for a type such as
    // "array.string" when the pill has no attributes at all.
    if (util::StartsWith(pill.Type, "array.")) {
      pill.ArrayChild = ArrayChildMeta{attr("child_label"), attr("child_name"), attr("child_type"),
                                       attr("child_type_label"), attr("child_uiUniqueId")};
    }
  }
}

// The same reading from simdjson's tape. Where the nlohmann reader would
// fail, it throws SlowPath, and the text is read again by that reader.
struct SlowPath {};

using Element = simdjson::dom::element;

// In this and the next two functions an empty optional gives the type's empty value, and an
// element of another type gives up the tape.
std::string tapeString(const std::optional<Element>& v) {
  if (!v) return "";
  if (!v->is_string()) throw SlowPath{};
  return std::string(util::TapeString(*v));
}
bool tapeBool(const std::optional<Element>& v) {
  if (!v) return false;
  if (!v->is_bool()) throw SlowPath{};
  return v->get_bool().value_unsafe();
}
double tapeNumber(const std::optional<Element>& v) {
  if (!v) return 0;
  if (!v->is_number()) throw SlowPath{};
  // is_number also accepts integers, and get_double converts them, so 3 reads as 3.0. The check
  // above is what makes the unchecked access valid.
  return v->get_double().value_unsafe();
}

// Counterpart of stringMap: null becomes "", and whatever is neither null nor a string ends the
// fast route.
StringMap tapeStringMap(Element v) {
  if (!v.is_object()) throw SlowPath{};
  StringMap m;
  for (auto [name, value] : util::TapeObject(v)) {
    if (value.is_null()) {
      m[std::string(name)] = "";
    } else if (value.is_string()) {
      m[std::string(name)] = util::TapeString(value);
    } else {
      throw SlowPath{};
    }
  }
  return m;
}

Choice tapeChoice(Element c);

using Found = std::optional<Element>;

// These overloads mirror readMember, but get the element already looked up instead of the object
// to search.
template <class R>
void tapeMember(const Found& v, const Member<R, std::string>& m, R& r) {
  r.*m.field = tapeString(v);
}
template <class R>
void tapeMember(const Found& v, const Member<R, double>& m, R& r) {
  r.*m.field = tapeNumber(v);
}
template <class R>
void tapeMember(const Found& v, const Member<R, bool>& m, R& r) {
  r.*m.field = tapeBool(v);
}
template <class R>
void tapeMember(const Found& v, const DroppedBool&, R&) {
  (void)tapeBool(v);
}
template <class R>
void tapeMember(const Found& v, const Member<R, StringMap>& m, R& r) {
  if (v) r.*m.field = tapeStringMap(*v);
}
template <class R>
void tapeMember(const Found& v, const Member<R, std::vector<Choice>>& m, R& r) {
  if (!v) return;
  if (!v->is_array()) throw SlowPath{};
  for (Element c : util::TapeArray(*v)) (r.*m.field).push_back(tapeChoice(c));
}
template <class R>
void tapeMember(const Found& v, const Member<R, UsedByMap>& m, R& r) {
  if (!v) return;
  if (!v->is_object()) throw SlowPath{};
  for (auto [step, list] : util::TapeObject(*v)) {
    // The same treatment of null as in the nlohmann overload: a null list gives no names, a null
    // name an empty one.
    std::vector<std::string> names;
    if (!list.is_null()) {
      if (!list.is_array()) throw SlowPath{};
      for (Element n : util::TapeArray(list)) {
        if (n.is_null()) {
          names.emplace_back();
        } else if (n.is_string()) {
          names.emplace_back(util::TapeString(n));
        } else {
          throw SlowPath{};
        }
      }
    }
    (r.*m.field)[std::string(step)] = std::move(names);
  }
}

constexpr auto kChoiceKeys = memberNames(kChoiceMembers);
constexpr auto kPillKeys = memberNames(kPillMembers);

Choice tapeChoice(Element c) {
  Choice ch;
  if (c.is_null()) return ch;
  if (!c.is_object()) throw SlowPath{};
  // Get(i) answers for the i-th key, so the keys must come from the very list that is walked on
  // the next line.
  const util::TapeMembers found(util::TapeObject(c), kChoiceKeys);
  forEachMember(kChoiceMembers, [&](auto i, const auto& m) { tapeMember(found.Get(i), m, ch); });
  return ch;
}

DataPill tapePill(Element p) {
  DataPill pill;
  if (!p.is_null() && !p.is_object()) throw SlowPath{};
  if (p.is_object()) {
    const util::TapeMembers found(util::TapeObject(p), kPillKeys);
    forEachMember(kPillMembers, [&](auto i, const auto& m) { tapeMember(found.Get(i), m, pill); });
  }
  finishPill(pill);
  return pill;
}

// Nothing when the nlohmann reader must read the text.
std::optional<std::vector<DataPill>> readTape(std::string_view text) {
  // Elements refer to simdjson's parsed document rather than owning their data, so every string is
  // copied into the pills before this goes out of scope.
  util::JsonTape tape;
  const auto root = tape.Parse(text);
  // Text that does not parse, or whose root is neither null nor an array, is left to the other
  // reader, which has the error messages.
  if (!root || !(root->is_null() || root->is_array())) return std::nullopt;
  std::vector<DataPill> pills;
  if (root->is_null()) return pills;
  try {
    const simdjson::dom::array list = util::TapeArray(*root);
    pills.reserve(list.size());
    for (Element p : list) pills.push_back(tapePill(p));
  } catch (const SlowPath&) {
    // Pills read so far are dropped with the vector; the second reader starts again from the first
    // one.
    return std::nullopt;
  }
  return pills;
}

}  // namespace

util::Result<std::vector<DataPill>> ParseLabelCache(std::string_view text) {
  // Empty text is not valid JSON, so it has to be answered before either parser sees it.
  if (text.empty()) return std::vector<DataPill>{};
  if (auto fast = readTape(text)) return std::move(*fast);
  return detail::parseLabelCacheDocument(text);
}

util::Result<std::vector<DataPill>> detail::parseLabelCacheDocument(std::string_view text) {
  std::vector<DataPill> pills;
  // Checked here as well because this function can be called directly, without ParseLabelCache.
  if (text.empty()) return pills;
  auto doc = util::ParseJson(text);
  if (!doc) return doc.error();
  if (doc->is_null()) return pills;
  if (!doc->is_array()) {
    // An object at the root, for example, gives "cannot unmarshal object into label cache".
    return util::Error(std::string("cannot unmarshal ") + doc->type_name() + " into label cache");
  }
  try {
    pills.reserve(doc->size());
    for (const auto& p : *doc) pills.push_back(readPill(p));
  } catch (const util::JsonShapeError& e) {
    // Only shape errors become a result, and the pills already read are discarded; any other
    // exception passes through to the caller.
    return util::Error(e.message);
  }
  return pills;
}

}  // namespace model
