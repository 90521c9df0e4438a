/*
 * Rewrites the pills in a text into the {{...}} form with the identities of the flow being
 * written, and collects a label for the pills it resolves. TranslatePills scans from left to right
 * and hands each pill to one of three translators: for $ references, for {{...}} pills and for
 * pills shown by their label. Shown pills mostly become a Ref and go through the $ translator, so
 * both spellings get the same checks and labels. The label map is shared by the whole scan and can
 * be written out by LabelCacheJSON.
 */
#include "apply/pill_refs.h"

#include <cctype>
#include <optional>

#include "model/step_id.h"
#include "util/json_writer.h"
#include "util/text.h"

namespace apply {

namespace {

constexpr std::string_view kLevel = "\xe2\x9e\x9b";         // ➛, between the levels of a label
constexpr std::string_view kOpenPill = "\xe2\x80\xb9";      // ‹, around a pill shown by its label
constexpr std::string_view kClosePill = "\xe2\x80\xba";     // ›
constexpr std::string_view kShownLevel = " \xe2\x86\x92 ";  // " → ", between the levels a shown pill names

// Plain ASCII ranges, independent of the locale, so the bytes of characters such as ➛ or ‹ end a
// word.
bool isWordChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The word starting at `i` ([A-Za-z0-9_]*).
size_t wordEnd(std::string_view s, size_t i) {
  while (i < s.size() && isWordChar(s[i])) ++i;
  return i;
}

// A reference's head and the dotted path after it ("current.caller_id.email").
struct Ref {
  std::string head;
  std::vector<std::string> path;
  size_t end = 0;  // where the reference stops in the text
};

Ref readRef(std::string_view s, size_t dollar) {
  Ref r;
  size_t i = wordEnd(s, dollar + 1);
  r.head = std::string(s.substr(dollar + 1, i - dollar - 1));
  // A dot belongs to the reference only when a word character follows. In "$look.record." the path
  // is "record" and `end` is at the last dot, which stays in the text as punctuation.
  while (i + 1 < s.size() && s[i] == '.' && isWordChar(s[i + 1])) {
    const size_t end = wordEnd(s, i + 1);
    r.path.emplace_back(s.substr(i + 1, end - i - 1));
    i = end;
  }
  r.end = i;
  return r;
}

std::string joined(const std::vector<std::string>& parts, std::string_view sep, size_t from = 0) {
  std::string out;
  for (size_t i = from; i < parts.size(); ++i) {
    if (i > from) out += sep;
    out += parts[i];
  }
  return out;
}

std::string stepLabel(const PillStep& step) { return std::to_string(step.order) + " - " + step.title; }

// The heads "trigger", "variable" and "input" are tried before step ids, so a step with one of
// these ids cannot be reached by a $ reference. Labels go in with try_emplace: a pill used twice
// keeps its first entry.
util::Result<std::string> translateDollar(const Ref& ref, const PillScope& scope,
                                          std::map<std::string, PillLabel>& labels) {
  // The reference is spelled out again from its parts so that each error can quote it.
  const std::string whole = "$" + ref.head + (ref.path.empty() ? "" : "." + joined(ref.path, "."));
  if (ref.path.empty()) {
    return util::Error("pill reference " + whole + " names no output (write " + whole + ".<output>)");
  }
  if (ref.head == "trigger") {
    if (scope.triggerPrefix.empty()) {
      return util::Error("pill reference " + whole + " needs a trigger, and a subflow has none");
    }
    const std::string name = scope.triggerPrefix + "." + joined(ref.path, ".");
    const std::string record = "Trigger - " + scope.triggerTitle + std::string(kLevel) +
                               (scope.triggerTable.empty() ? "Trigger" : scope.triggerTable) + " Record";
    if (ref.path.front() == "current") {
      // A field of the record also registers the record itself: "$trigger.current.caller_id" adds
      // labels for "<prefix>.current" and for "<prefix>.current.caller_id". For plain
      // "$trigger.current" the two names are the same, hence the size check below.
      labels.try_emplace(scope.triggerPrefix + ".current",
                         PillLabel{scope.triggerPrefix + ".current", record, scope.triggerTable, "reference"});
      if (ref.path.size() > 1) {
        // Joined from index 1, because `record` already stands for "current" in the label.
        labels.try_emplace(name, PillLabel{name, record + std::string(kLevel) + joined(ref.path, kLevel, 1), "", ""});
      }
    } else {
      labels.try_emplace(
          name,
          PillLabel{name, "Trigger - " + scope.triggerTitle + std::string(kLevel) + joined(ref.path, kLevel), "", ""});
    }
    return "{{" + name + "}}";
  }
  if (ref.head == "variable" || ref.head == "input") {
    const bool variable = ref.head == "variable";
    // Only the first level is checked against the document's names; the levels after it pass into
    // the pill unchecked.
    if ((variable ? scope.variables : scope.inputs).count(ref.path.front()) == 0) {
      return util::Error("pill reference " + whole + " names no " + (variable ? "variable" : "input") +
                         " of the document");
    }
    const std::string name = (variable ? "flow_variable." : "subflow.") + joined(ref.path, ".");
    labels.try_emplace(name, PillLabel{name,
                                       std::string(variable ? "Flow Variables" : "Subflow Inputs") +
                                           std::string(kLevel) + joined(ref.path, kLevel),
                                       "", ""});
    return "{{" + name + "}}";
  }
  auto step = scope.stepsByID.find(ref.head);
  if (step == scope.stepsByID.end()) {
    return util::Error("pill reference " + whole + " names no step id of the document");
  }
  // The pill names the step by its ui id, while the document names it by its id. The output path
  // is taken as written.
  const std::string name = step->second.uiid + "." + joined(ref.path, ".");
  labels.try_emplace(name,
                     PillLabel{name, stepLabel(step->second) + std::string(kLevel) + joined(ref.path, kLevel), "", ""});
  return "{{" + name + "}}";
}

// One {{...}} pill of the text: a step's ui id that the document carried is
// moved to the step's new ui id; other pills pass as they are.
util::Result<std::string> translateBraces(std::string_view inner, const PillScope& scope,
                                          std::map<std::string, PillLabel>& labels) {
  const size_t idLen = model::MatchStepID(inner);
  // Text that does not start with a step id, or whose id runs on into something other than a dot,
  // is given back unchanged and gets no label.
  if (idLen == 0 || (idLen < inner.size() && inner[idLen] != '.')) return "{{" + std::string(inner) + "}}";
  const std::string oldID(inner.substr(0, idLen));
  auto moved = scope.newUIIDs.find(oldID);
  // The pill does name a step here, so an id without a new counterpart is an error: kept as it is,
  // it would point at a step outside this document.
  if (moved == scope.newUIIDs.end()) {
    return util::Error("pill {{" + std::string(inner) + "}} names no step of the document");
  }
  // The remainder still begins with its dot, so only the id in front is exchanged.
  const std::string name = moved->second + std::string(inner.substr(idLen));
  // A pill that is just an id has no output path and is translated without a label.
  if (auto step = scope.stepsByUIID.find(moved->second); step != scope.stepsByUIID.end() && idLen < inner.size()) {
    const auto path = util::Split(inner.substr(idLen + 1), ".");
    std::string label = stepLabel(step->second);
    for (auto p : path) label += std::string(kLevel) + std::string(p);
    labels.try_emplace(name, PillLabel{name, label, "", ""});
  }
  return "{{" + name + "}}";
}

// Whether two texts are the same but for the case of ASCII letters: a table's
// record is shown as "Incident Record" or "incident Record".
bool sameLetters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    // The casts matter, since tolower is undefined for negative values other than EOF, and a char
    // above 127 may be negative.
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

// The empty text is refused explicitly, as wordEnd would return 0 for it and match its size.
bool isWord(std::string_view s) { return !s.empty() && wordEnd(s, 0) == s.size(); }

// The levels a shown pill names ("caller_id → email"), or none when one is
// not a name (a label such as "Caller ID" cannot be told from its name).
std::optional<std::vector<std::string>> shownLevels(std::string_view text) {
  std::vector<std::string> out;
  for (auto level : util::Split(text, kShownLevel)) {
    if (!isWord(level)) return std::nullopt;
    out.emplace_back(level);
  }
  return out;
}

// A pill shown by its label, as export writes the pills of a flow it cannot
// name otherwise ("‹Trigger: number›", "‹Step 1 - Look Up Record: record›",
// "‹Var: count›", "‹Input: name›"), turned back into the pill it stands for.
util::Result<std::string> translateShown(std::string_view inner, const PillScope& scope,
                                         std::map<std::string, PillLabel>& labels) {
  const std::string shown = std::string(kOpenPill) + std::string(inner) + std::string(kClosePill);
  auto refused = [&shown](const std::string& why) {
    return util::Error("pill " + shown + " cannot be turned back into a pill: " + why);
  };
  // Errors of the $ translator are wrapped, so the message shows the pill as the text has it and
  // then the reference it was read as.
  auto viaReference = [&](const char* head, std::vector<std::string> path) -> util::Result<std::string> {
    Ref ref;
    ref.head = head;
    ref.path = std::move(path);
    auto pill = translateDollar(ref, scope, labels);
    if (!pill) return refused(pill.error().message());
    return pill;
  };
  auto levels = [&](std::string_view rest, const char* what) -> util::Result<std::vector<std::string>> {
    auto named = shownLevels(rest);
    if (!named) return refused(std::string(what) + " " + util::Quote(std::string(rest)) + " is not a name");
    return std::move(*named);
  };
  if (util::StartsWith(inner, "Trigger: ")) {
    const std::string_view rest = inner.substr(9);
    // The trigger's record itself is shown as "<table> Record".
    if (!scope.triggerTable.empty() &&
        (sameLetters(rest, scope.triggerTable + " Record") || rest == "Trigger Record")) {
      return viaReference("trigger", {"current"});
    }
    auto path = levels(rest, "field");
    if (!path) return path.error();
    // With a trigger table, the shown field belongs to the record: "‹Trigger: number›" is read as
    // $trigger.current.number. Without one it is read as $trigger.number.
    if (!scope.triggerTable.empty()) path->insert(path->begin(), "current");
    return viaReference("trigger", std::move(*path));
  }
  if (util::StartsWith(inner, "Var: ") || util::StartsWith(inner, "Input: ")) {
    const bool variable = util::StartsWith(inner, "Var: ");
    const std::string_view rest = inner.substr(variable ? 5 : 7);
    // A variable or input shown by its label is the one the document declares so.
    const auto& declared = variable ? scope.variableLabels : scope.inputLabels;
    // A declared name wins over a label of the same text. A text that is neither goes on to the
    // split into levels, where "a → b" becomes the path a.b.
    if ((variable ? scope.variables : scope.inputs).count(std::string(rest)) == 0) {
      if (auto it = declared.find(std::string(rest)); it != declared.end()) {
        return viaReference(variable ? "variable" : "input", {it->second});
      }
    }
    auto path = levels(rest, variable ? "variable" : "input");
    if (!path) return path.error();
    return viaReference(variable ? "variable" : "input", std::move(*path));
  }
  if (util::StartsWith(inner, "Step ")) {
    // "Step <number> - <name>: <output>"; the name may hold ": " itself.
    const std::string_view rest = inner.substr(5);
    // The index of the first non-digit is also the count of digits. For "1 - Look Up Record:
    // record" it is 1 and `colon` is 18, so the output starts at 20.
    const size_t digits = rest.find_first_not_of("0123456789");
    const size_t colon = rest.rfind(": ");
    // Refuses a text with no leading number, with nothing after the number, without " - " behind
    // it, or without a ": " to set off the output.
    if (digits == 0 || digits == std::string_view::npos || rest.substr(digits, 3) != " - " ||
        colon == std::string_view::npos || colon < digits) {
      return refused("it names no step by its number");
    }
    const int number = std::stoi(std::string(rest.substr(0, digits)));
    // The number alone picks the step; the name shown beside it is not compared with the step's
    // title.
    auto step = scope.stepsByNumber.find(number);
    if (step == scope.stepsByNumber.end())
      return refused("the document has no step numbered " + std::to_string(number));
    auto path = levels(rest.substr(colon + 2), "output");
    if (!path) return path.error();
    // Built here rather than through a $ reference, which would need the step to have an id in the
    // document.
    const std::string name = step->second.uiid + "." + joined(*path, ".");
    labels.try_emplace(name,
                       PillLabel{name, stepLabel(step->second) + std::string(kLevel) + joined(*path, kLevel), "", ""});
    return "{{" + name + "}}";
  }
  return refused("it is not the label of a trigger field, a step's output, a variable or an input");
}

}  // namespace

// Stops at the first pill that cannot be translated and returns its error; labels added for
// earlier pills stay in `labels`.
util::Result<std::string> TranslatePills(std::string_view text, const PillScope& scope,
                                         std::map<std::string, PillLabel>& labels) {
  // A text without any of the three openings is returned as it is, which spares the scan.
  if (text.find('$') == std::string_view::npos && text.find("{{") == std::string_view::npos &&
      text.find(kOpenPill) == std::string_view::npos) {
    return std::string(text);
  }
  std::string out;
  out.reserve(text.size() + 32);
  size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '$' && i + 1 < text.size() && isWordChar(text[i + 1])) {
      const Ref ref = readRef(text, i);
      auto pill = translateDollar(ref, scope, labels);
      if (!pill) return pill.error();
      out += *pill;
      // Scanning goes on behind the reference in the source text. The translated pill is already
      // in `out` and is not read again, so its own braces are not translated a second time.
      i = ref.end;
      continue;
    }
    if (text.compare(i, kOpenPill.size(), kOpenPill) == 0) {
      const size_t close = text.find(kClosePill, i + kOpenPill.size());
      // An opening mark that is never closed is not an error: control falls through and its bytes
      // are copied as ordinary text.
      if (close != std::string_view::npos) {
        auto pill = translateShown(text.substr(i + kOpenPill.size(), close - i - kOpenPill.size()), scope, labels);
        if (!pill) return pill.error();
        out += *pill;
        i = close + kClosePill.size();
        continue;
      }
    }
    if (text.compare(i, 2, "{{") == 0) {
      const size_t close = text.find("}}", i + 2);
      // The second condition leaves an empty "{{}}" in the text, so translateBraces gets at least
      // one character.
      if (close != std::string_view::npos && close > i + 2) {
        auto pill = translateBraces(text.substr(i + 2, close - i - 2), scope, labels);
        if (!pill) return pill.error();
        out += *pill;
        i = close + 2;
        continue;
      }
    }
    // Copying byte by byte keeps multi-byte characters whole, since their bytes follow one another
    // unchanged.
    out.push_back(text[i++]);
  }
  return out;
}

// The map is walked in key order, so equal label sets give equal text whatever order the pills
// were met in. An empty map gives an empty array.
std::string LabelCacheJSON(const std::map<std::string, PillLabel>& labels) {
  std::string out;
  util::JsonWriter w(out);
  w.BeginArray();
  for (const auto& [name, pill] : labels) {
    w.BeginObject();
    w.Key("name");
    w.String(pill.name);
    w.Key("label");
    w.String(pill.label);
    // A pill without a type or a reference leaves the key out instead of writing an empty string.
    if (!pill.type.empty()) {
      w.Key("type");
      w.String(pill.type);
    }
    if (!pill.reference.empty()) {
      w.Key("reference");
      w.String(pill.reference);
    }
    w.EndObject();
  }
  w.EndArray();
  return out;
}

}  // namespace apply
