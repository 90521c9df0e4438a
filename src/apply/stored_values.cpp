/*
 * Builds, reads and edits the JSON text of a step's stored values, and packs such text for
 * storage. New values are built as ordered JSON objects and dumped. Existing values are never
 * parsed and written anew: spans locate the lists, entries and members in the text, replacements
 * are collected as splices, and one pass puts them in, so bytes outside a splice survive. Merging
 * works from the outside in, from the root to a list, to an entry, to its members. Spans are
 * offsets into the exact text they were read from and mean nothing in another.
 */
#include "apply/stored_values.h"

#include <sodium.h>
#include <zlib.h>

#include <algorithm>
#include <set>

#include "util/json_spans.h"
#include "util/json_writer.h"
#include "util/text.h"
#include <nlohmann/json.hpp>

#include "model/attributes.h"

namespace apply {

namespace {

// gzip of `data` in one member. Compressing text in memory cannot fail short
// of running out of memory, which ends the program anyway.
std::string gzip(std::string_view data) {
  // Zeroed allocator fields make zlib use its own malloc and free.
  z_stream z{};
  // 15 window bits + 16: a gzip header and trailer instead of zlib's.
  deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
  // deflateBound gives the largest size the output can take, so the single deflate call with
  // Z_FINISH below has room to complete; the buffer is cut to the real size afterwards.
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

// The list an entry goes in when the values are an object and it names none.
constexpr const char* kDefaultList = "inputs";

// A replacement of [begin, end) of a text.
struct Splice {
  // Offsets into the text before any splice is made. Equal begin and end insert without removing
  // anything.
  size_t begin, end;
  std::string text;
};

// `text` with the splices made; they do not overlap.
std::string spliced(std::string_view text, std::vector<Splice> splices) {
  // Callers collect splices in the order of their changes, while the copying below moves through
  // the text once from front to back. For example, replacing [1, 3) of "abcdef" with "X" copies
  // "a", adds "X" and goes on at offset 3, giving "aXdef".
  std::sort(splices.begin(), splices.end(), [](const Splice& a, const Splice& b) { return a.begin < b.begin; });
  std::string out;
  size_t at = 0;
  for (const auto& s : splices) {
    out.append(text.substr(at, s.begin - at));
    out += s.text;
    at = s.end;
  }
  out.append(text.substr(at));
  return out;
}

// The result points into `members`, so it holds only while that vector lives unchanged. The first
// of several members with the same key is found.
const util::JsonMemberSpan* memberNamed(const std::vector<util::JsonMemberSpan>& members, std::string_view key) {
  for (const auto& m : members) {
    if (m.key == key) return &m;
  }
  return nullptr;
}

std::string jsonString(std::string_view s) {
  std::string out;
  util::AppendJsonString(out, s);
  return out;
}

// The entry's name, or none for an item that is not a named entry.
std::optional<std::string> entryName(std::string_view text, util::JsonSpan item) {
  if (!util::IsJsonObject(text, item)) return std::nullopt;
  auto members = util::JsonObjectMembers(text, item);
  if (!members) return std::nullopt;
  const auto* name = memberNamed(*members, "name");
  if (name == nullptr) return std::nullopt;
  auto value = util::JsonStringValue(text, name->value);
  if (!value) return std::nullopt;
  return std::move(*value);
}

// The stored entry `item` (a whole JSON object text) changed as `change` says.
util::Result<std::string> changedEntry(std::string_view item, const EntryChange& change) {
  // Spans here count from the start of the item, not of the whole stored text, which is why the
  // caller passes the item cut out.
  const util::JsonSpan whole{0, item.size()};
  auto members = util::JsonObjectMembers(item, whole);
  if (!members) return members.error();
  std::vector<Splice> splices;
  auto set = [&](std::string_view key, std::string value) {
    if (const auto* m = memberNamed(*members, key)) {
      splices.push_back({m->value.begin, m->value.end, std::move(value)});
    } else {
      // A member the stored entry lacks goes before its closing brace.
      splices.push_back(
          {item.size() - 1, item.size() - 1, (members->empty() ? "" : ",") + jsonString(key) + ":" + value});
    }
  };
  // The input is gone: the value is blanked and a script switched off, but just in members the
  // entry already has. The rest, its `parameter` included, stays.
  if (!change.entry) {
    for (const char* key : {"value", "displayValue"}) {
      if (memberNamed(*members, key) != nullptr) set(key, "\"\"");
    }
    if (memberNamed(*members, "scriptActive") != nullptr) set("scriptActive", "false");
    return spliced(item, std::move(splices));
  }
  const std::string_view entry = *change.entry;
  auto wanted = util::JsonObjectMembers(entry, {0, entry.size()});
  if (!wanted) return wanted.error();
  std::string value;
  bool hasValue = false;
  for (const auto& w : *wanted) {
    // The entry was matched by its name, so the stored name needs no rewriting.
    if (w.key == "name") continue;
    std::string text(util::JsonText(entry, w.value));
    if (w.key == "value") {
      const auto* stored = memberNamed(*members, "value");
      auto now = util::JsonStringValue(entry, w.value);
      // Terms can be reordered only when both the old and the new value are JSON strings.
      // Otherwise the new value goes in as the change writes it.
      if (change.form == ValueForm::FieldTemplate && stored != nullptr && now) {
        if (auto was = util::JsonStringValue(item, stored->value)) text = jsonString(KeepTermOrder(*was, *now));
      }
      // Copied after the reordering, so a display text that follows the value shows the terms in
      // the same order.
      value = text;
      hasValue = true;
    }
    set(w.key, std::move(text));
  }
  // A display text left as it was would show the old value.
  if (hasValue && memberNamed(*wanted, "displayValue") == nullptr && memberNamed(*members, "displayValue") != nullptr) {
    set("displayValue", value);
  }
  return spliced(item, std::move(splices));
}

// One list of entries with the changes for it made: changed entries in
// place, removed ones taken out, new ones at the end. The separator between
// items is kept as the list writes it.
util::Result<std::string> changedList(std::string_view text, util::JsonSpan list,
                                      const std::vector<const EntryChange*>& changes) {
  // Items are copied as raw text and joined again, so an entry without a change comes out byte for
  // byte as it was.
  auto items = util::JsonArrayItems(text, list);
  if (!items) return items.error();
  std::vector<std::string> kept;
  std::set<const EntryChange*> done;
  for (const auto& item : *items) {
    const auto name = entryName(text, item);
    const EntryChange* change = nullptr;
    for (const auto* c : changes) {
      // A change is spent on the first item it fits. With one change for a name that two items
      // share, the second item stays as it is.
      if (name && c->name == *name && done.count(c) == 0) change = c;
    }
    std::string raw(util::JsonText(text, item));
    if (change == nullptr) {
      kept.push_back(std::move(raw));
      continue;
    }
    done.insert(change);
    auto members = util::JsonObjectMembers(text, item);
    if (!members) return members.error();
    if (!change->entry && memberNamed(*members, "parameter") == nullptr) continue;  // taken out
    auto changed = changedEntry(raw, *change);
    if (!changed) return changed.error().Wrap("entry " + util::Quote(change->name));
    kept.push_back(std::move(*changed));
  }
  for (const auto* c : changes) {
    // What no item took up is new. A removal that matched nothing has no entry and is passed over.
    if (done.count(c) == 0 && c->entry) kept.push_back(*c->entry);
  }
  std::string separator = ",";
  // Taken from between the first two items, so a list written with ", " or with line breaks keeps
  // that style for the added entries too. With fewer than two items there is nothing to copy and a
  // plain comma is used.
  if (items->size() >= 2) separator = std::string(text.substr((*items)[0].end, (*items)[1].begin - (*items)[0].end));
  // The text from the bracket to the first item, and from the last item to the closing bracket, is
  // kept as well. An empty list has no items to measure from, so the cuts fall just inside its
  // brackets.
  const size_t open = items->empty() ? list.begin + 1 : items->front().begin;
  const size_t close = items->empty() ? list.end - 1 : items->back().end;
  return std::string(text.substr(list.begin, open - list.begin)) + util::Join(kept, separator) +
         std::string(text.substr(close, list.end - close));
}

// A new values text holding only the new entries.
std::string freshValues(const std::vector<EntryChange>& changes) {
  // Entries are grouped by list name, and the map puts the lists in name order.
  std::map<std::string, std::vector<std::string>> lists;
  bool oneList = true;
  for (const auto& c : changes) {
    if (!c.entry) continue;
    lists[c.list].push_back(*c.entry);
    oneList = oneList && c.list.empty();
  }
  // Entries that name no list become a bare array, the form an action's values have. One named
  // list is enough to make the result an object. Changes that are removals alone give "[]".
  if (oneList) return "[" + util::Join(lists[""], ",") + "]";
  std::vector<std::string> members;
  for (const auto& [list, entries] : lists) {
    members.push_back(jsonString(list.empty() ? kDefaultList : list) + ":[" + util::Join(entries, ",") + "]");
  }
  return "{" + util::Join(members, ",") + "}";
}

// A template's terms as (field, term), or none when a term is not field=value.
std::optional<std::vector<std::pair<std::string, std::string>>> templateTerms(std::string_view text) {
  std::vector<std::pair<std::string, std::string>> out;
  for (auto term : util::Split(text, "^")) {
    // A leading, trailing or doubled "^" leaves an empty term, which carries nothing.
    if (term.empty()) continue;
    const size_t eq = term.find('=');
    if (eq == std::string_view::npos || eq == 0) return std::nullopt;
    const std::string_view field = term.substr(0, eq);
    // The cut at the first "=" leaves part of a longer operator on the field: "priority!=1" gives
    // the field "priority!". Such a term is a condition and not an assignment, so the whole text
    // is refused as a template.
    if (field.find_first_of("!<>") != std::string_view::npos || field == "OR" || field == "NQ") return std::nullopt;
    out.emplace_back(std::string(field), std::string(term));
  }
  return out;
}

}  // namespace

std::string EncodeStoredValues(std::string_view json) {
  const std::string packed = gzip(json);
  const int variant = sodium_base64_VARIANT_ORIGINAL;
  // The length sodium reports counts a terminating NUL: 3 packed bytes need 4 characters and 1
  // more. The NUL must go, or it would become part of the stored value.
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

// An ordered_json keeps members in the order they are inserted, where the plain json type would
// sort them by key. A missing label falls back to the name and a missing type to "string";
// `reference` also fills `table`, and `use_dependent` follows from whether `dependentOn` is set.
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

// A script takes the place of the value: both value texts are written empty, and the script goes
// into an extra last member under the input's name. For an input "x" that member is
// {"x":{"scriptActive":true,"script":"..."}}.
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

// dump throws on text that is not valid UTF-8, so names and values must be UTF-8.
std::string ActionValuesJSON(const std::vector<ValueEntry>& entries) { return entriesJSON(entries).dump(); }

std::string LogicValuesJSON(const std::map<std::string, std::vector<ValueEntry>>& lists) {
  // A lasting empty list, so that both branches of the choice below are references and no entries
  // are copied.
  static const std::vector<ValueEntry> kNone;
  nlohmann::ordered_json out = nlohmann::ordered_json::object();
  for (const char* list :
       {"outputsToAssign", "inputs", "variables", "decisionTableInputs", "dynamicInputs", "workflowInputs"}) {
    // The six fixed names drive the loop, so a list in `lists` under another name is not written.
    auto it = lists.find(list);
    out[list] = entriesJSON(it == lists.end() ? kNone : it->second);
  }
  return out.dump();
}

util::Result<StoredEntries> ReadStoredEntries(std::string_view json) {
  StoredEntries out;
  // Blank text means a step without stored values, which is an empty result and no error.
  if (util::TrimSpace(json).empty()) return out;
  auto root = util::JsonRootSpan(json);
  if (!root) return root.error();
  auto readList = [&](const std::string& list, util::JsonSpan span) -> util::Status {
    auto items = util::JsonArrayItems(json, span);
    if (!items) return items.error();
    for (const auto& item : *items) {
      // Items without a readable name are skipped, and of two entries with the same name in one
      // list the first is kept.
      if (auto name = entryName(json, item)) out.emplace(std::make_pair(list, *name), util::JsonText(json, item));
    }
    return {};
  };
  if (util::IsJsonArray(json, *root)) {
    if (auto st = readList("", *root); !st) return st.error();
    return out;
  }
  auto members = util::JsonObjectMembers(json, *root);
  if (!members) return members.error();
  for (const auto& m : *members) {
    // Members that are not lists hold no entries and are passed over.
    if (!util::IsJsonArray(json, m.value)) continue;
    if (auto st = readList(m.key, m.value); !st) return st.error();
  }
  return out;
}

util::Result<std::string> MergeStoredEntries(std::string_view json, const std::vector<EntryChange>& changes) {
  // With no text to preserve, the values are built from the new entries alone.
  if (util::TrimSpace(json).empty()) return freshValues(changes);
  auto root = util::JsonRootSpan(json);
  if (!root) return root.error();
  std::vector<Splice> splices;
  if (util::IsJsonArray(json, *root)) {
    std::vector<const EntryChange*> all;
    // The pointers refer to the caller's `changes`, which outlives them. They let the list code
    // tell two changes apart by address even when their names are equal.
    for (const auto& c : changes) all.push_back(&c);
    auto list = changedList(json, *root, all);
    if (!list) return list.error();
    splices.push_back({root->begin, root->end, std::move(*list)});
    return spliced(json, std::move(splices));
  }
  if (!util::IsJsonObject(json, *root)) return util::Error("the stored values are neither a JSON object nor a list");
  auto members = util::JsonObjectMembers(json, *root);
  if (!members) return members.error();
  std::map<std::string, std::vector<const EntryChange*>> byList;
  // Grouped first, so each list is rewritten by one splice; two splices over the same list would
  // overlap.
  for (const auto& c : changes) byList[c.list.empty() ? kDefaultList : c.list].push_back(&c);
  std::vector<std::string> newLists;
  for (const auto& [name, listChanges] : byList) {
    const auto* member = memberNamed(*members, name);
    // There is no list to edit, so one is made from the new entries. A member of that name holding
    // something else, such as null, has its value replaced; with nothing to add it is left alone.
    if (member == nullptr || !util::IsJsonArray(json, member->value)) {
      std::vector<std::string> entries;
      for (const auto* c : listChanges) {
        if (c->entry) entries.push_back(*c->entry);
      }
      if (entries.empty()) continue;
      const std::string list = "[" + util::Join(entries, ",") + "]";
      if (member != nullptr) {
        splices.push_back({member->value.begin, member->value.end, list});
      } else {
        newLists.push_back(jsonString(name) + ":" + list);
      }
      continue;
    }
    auto list = changedList(json, member->value, listChanges);
    if (!list) return list.error().Wrap(util::Quote(name));
    splices.push_back({member->value.begin, member->value.end, std::move(*list)});
  }
  // New lists share one splice before the root's closing brace, which keeps them in order. Adding
  // "variables" to {"inputs":[]} gives {"inputs":[],"variables":[...]}; the leading comma is left
  // out when the object was empty.
  if (!newLists.empty()) {
    splices.push_back({root->end - 1, root->end - 1, (members->empty() ? "" : ",") + util::Join(newLists, ",")});
  }
  return spliced(json, std::move(splices));
}

// Walks the stored fields first and takes each one's new term, then adds the fields not yet
// placed. Stored "a=1^b=2" and wanted "b=3^c=4^a=1" give "a=1^b=3^c=4". A field that `wanted` no
// longer has is dropped, so the stored text lends its order but no values.
std::string KeepTermOrder(std::string_view stored, std::string_view wanted) {
  const auto was = templateTerms(stored);
  const auto now = templateTerms(wanted);
  if (!was || !now) return std::string(wanted);
  std::map<std::string, std::string> byField;
  for (const auto& [field, term] : *now) byField.emplace(field, term);
  std::vector<std::string> out;
  std::set<std::string> placed;
  for (const auto& [field, term] : *was) {
    auto it = byField.find(field);
    if (it != byField.end() && placed.insert(field).second) out.push_back(it->second);
  }
  for (const auto& [field, term] : *now) {
    if (placed.insert(field).second) out.push_back(term);
  }
  return util::Join(out, "^");
}

}  // namespace apply
