/*
 * Turns pills into what a flow's views need: trigger fields, outputs grouped by step, display text
 * for "{{name}}" references, and the values wired into inputs. Pills are recognised by the form of
 * their names, and their labels are split at arrows. PillResolver indexes the names once, by a
 * hash taken from the last byte to the first, and can then resolve many texts. It keeps pointers
 * to the displays or pills it was given, so these must outlive it and stay in place.
 */
#include "model/pills.h"

#include <algorithm>
#include <functional>
#include <map>

#include "model/pills_detail.h"
#include "model/step_walk.h"
#include "model/order_text.h"
#include "model/step_id.h"
#include "util/text.h"

namespace model {

using detail::matchTriggerPrefix;
using detail::formatPillDisplay;

namespace {
constexpr std::string_view kArrow = " \xe2\x86\x92 ";    // " → "
constexpr std::string_view kOpenPill = "\xe2\x80\xb9";   // "‹"
constexpr std::string_view kClosePill = "\xe2\x80\xba";  // "›"

// No entry is the beginning of another, so at most one can match a name and their order does not
// matter.
const char* const kTriggerPrefixes[] = {"Created_",
                                        "Updated_",
                                        "Created or Updated_",
                                        "Daily_",
                                        "Monthly_",
                                        "Weekly_",
                                        "Repeat_",
                                        "Run_",
                                        "Service Catalog_",
                                        "Inbound Email_",
                                        "Knowledge Management_",
                                        "Remote Table Query_",
                                        "SLA Task_"};

std::string joinFrom(const std::vector<std::string_view>& pieces, size_t from) {
  std::string out;
  for (size_t i = from; i < pieces.size(); ++i) {
    if (i > from) out += kArrow;
    out += pieces[i];
  }
  return out;
}

std::string attrOrEmpty(const StringMap& m, const char* key) {
  auto it = m.find(key);
  return it == m.end() ? "" : it->second;
}

// A pill label with every "➛" replaced by " → ".
std::string arrowedLabel(std::string_view label) {
  std::string out;
  out.reserve(label.size());
  size_t from = 0;
  for (size_t sep = label.find(kOrderSeparator); sep != std::string_view::npos;
       sep = label.find(kOrderSeparator, from)) {
    out.append(label.substr(from, sep - from));
    out += kArrow;
    from = sep + kOrderSeparator.size();
  }
  out.append(label.substr(from));
  return out;
}

}  // namespace

// Returns the prefix and what follows the first dot after it: "Created_1.current.state" gives
// "Created_" and "current.state". Without a dot the whole remainder is returned, so "Daily_1"
// gives "1".
std::optional<std::pair<std::string, std::string>> detail::matchTriggerPrefix(std::string_view name) {
  for (const char* prefix : kTriggerPrefixes) {
    if (!util::StartsWith(name, prefix)) continue;
    std::string_view rest = name.substr(std::string_view(prefix).size());
    if (const size_t dot = rest.find('.'); dot != std::string_view::npos) rest = rest.substr(dot + 1);
    return std::make_pair(std::string(prefix), std::string(rest));
  }
  return std::nullopt;
}

TriggerInfo ExtractTriggerInfo(const std::vector<DataPill>& pills) {
  TriggerInfo info;
  bool tableFound = false;
  for (const auto& p : pills) {
    auto match = matchTriggerPrefix(p.Name);
    if (!match) continue;
    const std::string& path = match->second;
    const size_t dot = path.find('.');
    // A path with nothing after its first dot stands for the record itself, not a field. The first
    // such pill with a reference supplies the table; later ones are skipped.
    if (dot == std::string::npos || dot + 1 == path.size()) {
      if (!p.Reference.empty() && !tableFound) {
        info.Table = p.Reference;
        info.TableDisplay = p.RefDisplay;
        tableFound = true;
      }
      continue;
    }
    const std::string arrowed = arrowedLabel(p.Label);
    // These are views into `arrowed`, which must stay alive and unchanged until the label is
    // copied below.
    std::vector<std::string_view> pieces;
    {
      // At most three pieces: the third holds everything after the second arrow.
      std::string_view rest = arrowed;
      while (pieces.size() < 2) {
        const size_t a = rest.find(kArrow);
        if (a == std::string_view::npos) break;
        pieces.push_back(rest.substr(0, a));
        rest = rest.substr(a + kArrow.size());
      }
      pieces.push_back(rest);
    }
    TriggerField f;
    // Whatever stood before the first dot is replaced: "record.caller.name" becomes
    // "current.caller.name".
    f.Path = "current." + path.substr(dot + 1);
    // With "A → B → C → D" the pieces are A, B and "C → D", and the label is "C → D"; a shorter
    // label gives its last piece.
    f.Label = std::string(pieces.size() == 3 ? pieces[2] : pieces.size() == 2 ? pieces[1] : pieces[0]);
    f.Type = p.Type;
    f.BaseType = p.BaseType;
    f.Reference = p.Reference;
    f.RefDisplay = p.RefDisplay;
    f.ParentTable = p.ParentTable;
    f.ColumnName = p.ColumnName;
    if (!p.Attributes.empty()) {
      f.CatalogType = attrOrEmpty(p.Attributes, "catalogType");
      f.CatalogLabel = attrOrEmpty(p.Attributes, "catalogTypeLabel");
    }
    info.Fields.push_back(std::move(f));
  }
  return info;
}

StepOutputGroups GroupStepOutputs(const std::vector<DataPill>& pills) {
  StepOutputGroups g;
  for (const auto& p : pills) {
    const size_t idLen = MatchStepID(p.Name);
    // Only a step id followed directly by a dot counts; a bare id, or one that runs on into other
    // characters, is not an output.
    if (idLen == 0 || idLen >= p.Name.size() || p.Name[idLen] != '.') continue;
    const std::string_view key = std::string_view(p.Name).substr(0, idLen);
    const std::string_view tail = std::string_view(p.Name).substr(idLen + 1);
    if (tail == "__action_status__" || tail == "__dont_treat_as_error__") {
      g.ErrorHandlers.insert(key);
      continue;
    }
    const size_t dot = tail.find('.');
    // "record.caller.name" is a walk from output "record" to field "caller.name". A tail that ends
    // at its first dot has no field and is kept below as a plain output, dot included.
    if (dot != std::string_view::npos && dot + 1 < tail.size()) {
      RecordDotWalk d;
      d.OutputName = tail.substr(0, dot);
      d.FieldName = tail.substr(dot + 1);
      d.Label = p.Label;
      d.Type = p.Type;
      d.Reference = p.Reference;
      d.RefDisplay = p.RefDisplay;
      d.ParentTable = p.ParentTable;
      d.ColumnName = p.ColumnName;
      g.DotWalks[key].push_back(std::move(d));
      continue;
    }
    // The group stores the address of the pill, so `pills` must outlive the result and must not be
    // resized meanwhile.
    g.Outputs[key].push_back(StepOutput{std::string(tail), &p});
  }
  return g;
}

// Expects the label with its arrows already replaced. For a step pill, "2 → Look Up → Record"
// gives "‹Step 2: Look Up → Record›"; a trigger pill loses its first two pieces when it has three
// or more.
std::string detail::formatPillDisplay(std::string_view name, std::string_view arrowedLabel) {
  const auto pieces = util::Split(arrowedLabel, kArrow);
  auto wrap = [](std::string_view inner) {
    return std::string(kOpenPill) + std::string(inner) + std::string(kClosePill);
  };
  // A trigger label of a single piece matches nothing here or below, and is wrapped whole at the
  // end.
  if (matchTriggerPrefix(name)) {
    if (pieces.size() >= 3) return wrap("Trigger: " + joinFrom(pieces, 2));
    if (pieces.size() == 2) return wrap("Trigger: " + std::string(pieces[1]));
  }
  if (pieces.size() >= 2) {
    if (util::StartsWith(name, "subflow.")) return wrap("Input: " + joinFrom(pieces, 1));
    if (util::StartsWith(name, "flow_variable.")) return wrap("Var: " + joinFrom(pieces, 1));
    if (MatchStepID(name) > 0) {
      return wrap("Step " + std::string(pieces[0]) + ": " + joinFrom(pieces, 1));
    }
  }
  return wrap(arrowedLabel);
}

PillDisplayMap detail::buildPillDisplayMap(const std::vector<DataPill>& pills) {
  PillDisplayMap m;
  m.reserve(pills.size());
  for (const auto& p : pills) {
    // A pill without a label gets no entry, so references to it stay as written, and it does not
    // displace an earlier pill of the same name. The resolver's constructor from pills follows the
    // same rule.
    if (p.Label.empty()) continue;
    m[p.Name] = formatPillDisplay(p.Name, arrowedLabel(p.Label));
  }
  return m;
}

PillDisplayMap PillDisplays(const std::vector<DataPill>& pills) { return detail::buildPillDisplayMap(pills); }

namespace {

constexpr uint64_t kHashStep = 0x100000001b3ULL;

// The hash of `name` read backwards, one byte at a time, as the resolver reads
// a text from a closing "}}".
uint64_t extendHash(uint64_t h, char c) { return h * kHashStep + static_cast<unsigned char>(c) + 1; }

// The direction must match leftmostKnown, which moves left from the closing braces: for "ab" the
// "b" is hashed first, then the "a". Overflow simply wraps, as unsigned arithmetic defines.
uint64_t reversedHash(std::string_view name) {
  uint64_t h = 0;
  for (size_t i = name.size(); i-- > 0;) h = extendHash(h, name[i]);
  return h;
}

// `mask` must be a power of two less one. The shifts bring high bits down, because the mask keeps
// only the low ones.
size_t slotOf(uint64_t hash, size_t length, size_t mask) {
  uint64_t x = hash ^ (length * 0x9e3779b97f4a7c15ULL);
  x ^= x >> 31;
  x *= 0xbf58476d1ce4e5b9ULL;
  x ^= x >> 29;
  return static_cast<size_t>(x) & mask;
}

}  // namespace

PillResolver::PillResolver(const PillDisplayMap& displays) {
  entries_.reserve(displays.size());
  for (const auto& [name, display] : displays) addName(name, &display, nullptr);
  buildIndex();
}

PillResolver::PillResolver(const std::vector<DataPill>& pills) {
  entries_.reserve(pills.size());
  for (const auto& p : pills) {
    if (!p.Label.empty()) addName(p.Name, nullptr, &p);
  }
  buildIndex();
  // Comes after buildIndex, when duplicates are gone. Each entry makes at most one display, so
  // made_ never grows past this reserve and the pointers into it stay valid.
  made_.reserve(entries_.size());
}

void PillResolver::addName(std::string_view name, const std::string* display, const DataPill* pill) {
  entries_.push_back(Entry{name, reversedHash(name), display, pill});
  // Limits how far leftmostKnown has to look back from a closing "}}".
  longest_ = std::max(longest_, name.size());
}

void PillResolver::buildIndex() {
  // The size stays a power of two and at least twice the number of entries: 20 entries give 64. At
  // least half the slots are thus empty, which is what ends the probing loops.
  size_t size = 16;
  while (size < entries_.size() * 2) size *= 2;
  // 0 marks an empty slot; any other value is an index into entries_ plus one.
  slots_.assign(size, 0);
  std::vector<Entry> unique;
  unique.reserve(entries_.size());
  for (const Entry& e : entries_) {
    // A later pill of the same name takes the earlier one's place.
    for (size_t i = slotOf(e.hash, e.name.size(), size - 1);; i = (i + 1) & (size - 1)) {
      if (slots_[i] == 0) {
        unique.push_back(e);
        slots_[i] = static_cast<uint32_t>(unique.size());
        break;
      }
      Entry& held = unique[slots_[i] - 1];
      if (held.hash == e.hash && held.name == e.name) {
        // Only the contents change; the slot and the position in the list remain those of the
        // earlier entry.
        held = e;
        break;
      }
    }
  }
  entries_ = std::move(unique);
}

const PillResolver::Entry* PillResolver::find(uint64_t hash, std::string_view name) const {
  const size_t mask = slots_.size() - 1;
  for (size_t i = slotOf(hash, name.size(), mask); slots_[i] != 0; i = (i + 1) & mask) {
    const Entry& e = entries_[slots_[i] - 1];
    // The name is compared as well, since different names can share a hash.
    if (e.hash == hash && e.name == name) return &e;
  }
  return nullptr;
}

// Writes to entries_ and made_ from a const method and takes no lock, so a resolver built from
// pills must not be used by several threads at once.
const std::string& PillResolver::displayOf(const Entry& e) const {
  // `e` is one of entries_; its display is made the first time it is asked for.
  Entry& own = entries_[static_cast<size_t>(&e - entries_.data())];
  if (own.display == nullptr) {
    const DataPill& p = *own.pill;
    own.display = &made_.emplace_back(formatPillDisplay(p.Name, arrowedLabel(p.Label)));
  }
  return *own.display;
}

std::pair<size_t, const PillResolver::Entry*> PillResolver::leftmostKnown(std::string_view text, size_t from,
                                                                          size_t close) const {
  // Overwritten at each hit while the scan moves left, so the last hit, the leftmost opening,
  // wins. In "{{a{{b}}", with both "b" and "a{{b" known, the result is the opening at 0. The hash
  // grows by one byte per step instead of being computed anew for each candidate.
  std::pair<size_t, const Entry*> best{std::string_view::npos, nullptr};
  uint64_t h = 0;
  // At `depth`, `h` is the hash of the `depth` bytes before `close`.
  for (size_t depth = 0; depth <= longest_ && depth + 2 + from <= close; ++depth) {
    const size_t open = close - depth - 2;
    if (text[open] == '{' && text[open + 1] == '{') {
      if (const Entry* e = find(h, text.substr(open + 2, depth))) best = {open, e};
    }
    h = extendHash(h, text[close - depth - 1]);
  }
  return best;
}

std::string PillResolver::Resolve(std::string_view text) const {
  size_t open = text.find("{{");
  if (open == std::string_view::npos) return std::string(text);
  std::string out;
  out.reserve(text.size());
  // End of the part of `text` already written out; everything from here on is still to be copied.
  size_t copied = 0;
  while (open != std::string_view::npos) {
    // Every "{{" from `open` up to close - 2 pairs with this same "}}".
    const size_t close = text.find("}}", open + 2);
    // Without a closing "}}" no later opening can be complete either, so the rest is literal.
    if (close == std::string_view::npos) break;
    const auto [found, entry] = leftmostKnown(text, open, close);
    if (entry != nullptr) {
      out.append(text.substr(copied, found - copied));
      // The display goes straight to the output and is not searched for further references.
      out += displayOf(*entry);
      copied = close + 2;
      open = text.find("{{", copied);
    } else {
      // All openings up to close - 2 have been tried. `copied` stays put, so the unknown reference
      // is written out unchanged later.
      open = text.find("{{", close - 1);
    }
  }
  out.append(text.substr(copied));
  return out;
}

std::string detail::resolvePillReferences(std::string_view text, const PillDisplayMap& displays) {
  // Spares building an index, which happens on every call here, for text that has no reference.
  if (text.find("{{") == std::string_view::npos) return std::string(text);
  return PillResolver(displays).Resolve(text);
}

void enrichStepInputsFromPills(std::vector<StepPtr>& roots, const std::vector<DataPill>& pills) {
  if (pills.empty()) return;
  // step ui id -> input name -> the arrowed label of the pill wired to it;
  // the later pill wins. The labels live in `arrowed`, which never grows
  // past its reserve, so the pointers stay valid.
  std::vector<std::string> arrowed;
  arrowed.reserve(pills.size());
  // The views point into `pills`. The inner map is ordered, so inputs appended to a step come in
  // byte order of their names.
  std::unordered_map<std::string_view, std::map<std::string_view, const std::string*>> wirings;
  for (const auto& p : pills) {
    if (p.IsErrorOutput || p.UsedBy.empty()) continue;
    const std::string* label = &arrowed.emplace_back(arrowedLabel(p.Label));
    for (const auto& [stepID, inputNames] : p.UsedBy) {
      auto& byInput = wirings[stepID];
      for (const auto& input : inputNames) byInput[input] = label;
    }
  }
  ForEachStep(roots, [&](Step& s) {
    auto it = wirings.find(s.UIID);
    if (it == wirings.end()) return;
    // Matched against the inputs the step had before; those wired here are appended.
    std::unordered_map<std::string, size_t> byLowerName;
    // If two inputs differ only in letter case, the later one receives the wired value.
    for (size_t i = 0; i < s.Inputs.size(); ++i) byLowerName[util::ToLower(s.Inputs[i].Name)] = i;
    s.Inputs.reserve(s.Inputs.size() + it->second.size());
    for (const auto& [inputName, label] : it->second) {
      auto found = byLowerName.empty() ? byLowerName.end() : byLowerName.find(util::ToLower(inputName));
      if (found != byLowerName.end()) {
        s.Inputs[found->second].Value = *label;
        s.Inputs[found->second].ValueType = "pill";
      } else {
        StepInput in;
        in.Name = inputName;
        in.Label = inputName;
        in.Value = *label;
        in.ValueType = "pill";
        s.Inputs.push_back(std::move(in));
      }
    }
  });
}

void enrichInputDataFlow(std::vector<Variable>& inputs, const std::vector<DataPill>& pills) {
  for (auto& v : inputs) {
    const std::string pillName = "subflow." + v.Element;
    for (const auto& p : pills) {
      // Takes the first pill of that name which is used somewhere; others of the same name are
      // ignored.
      if (p.Name != pillName || p.UsedBy.empty()) continue;
      std::vector<std::string> entries;
      for (const auto& [stepID, names] : p.UsedBy) {
        // Shortens the step id to at most eight characters, giving entries such as
        // "0a1b2c3d(table,record)", joined by "; ".
        entries.push_back(stepID.substr(0, 8) + "(" + util::Join(names, ",") + ")");
      }
      v.Attributes["_data_flow"] = util::Join(entries, "; ");
      break;
    }
  }
}

}  // namespace model
