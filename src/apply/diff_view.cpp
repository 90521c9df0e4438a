/*
 * Renders a flow's differences as text, as one-line summaries and as JSON, with the calls of a
 * plan beside them when one is given. A change and its calls are linked by position: a call
 * carries the index of its change in the diff, so the plan must belong to the very diff shown, in
 * the same order. Calls that only follow from others are shown apart, after the changes. Moves
 * count as changes in each total, and some outputs also give their number separately.
 */
#include "apply/diff_view.h"

#include <vector>

#include "util/ansi.h"
#include "util/json_writer.h"
#include "util/text.h"

namespace apply {

namespace {

constexpr const char* kArrow = " \xe2\x86\x92 ";  // →

const char* changeName(ChangeKind k) {
  switch (k) {
    case ChangeKind::Added: return "added";
    case ChangeKind::Changed: return "changed";
    case ChangeKind::Moved: return "moved";
    case ChangeKind::Removed: return "removed";
  }
  return "changed";
}

const char* mark(ChangeKind k) {
  switch (k) {
    case ChangeKind::Added: return "+";
    case ChangeKind::Changed: return "~";
    case ChangeKind::Moved: return ">";
    case ChangeKind::Removed: return "-";
  }
  return "~";
}

const char* markColour(ChangeKind k) {
  switch (k) {
    case ChangeKind::Added: return util::ansi::kGreen;
    case ChangeKind::Changed: return util::ansi::kYellow;
    case ChangeKind::Moved: return util::ansi::kCyan;
    case ChangeKind::Removed: return util::ansi::kRed;
  }
  return util::ansi::kYellow;
}

// The quotes keep a real value of "(none)" apart from the marker for an empty one.
std::string shown(const std::string& s) { return s.empty() ? "(none)" : util::EscapeControls(util::Quote(s)); }

// A line diff of two texts: the longest common run of lines kept, the rest
// marked "-" and "+".
std::vector<std::string> lineDiff(const std::string& before, const std::string& after) {
  std::vector<std::string> a, b;
  for (auto l : util::Split(before, "\n")) a.emplace_back(l);
  for (auto l : util::Split(after, "\n")) b.emplace_back(l);
  // lcs[i][j] is the largest number of lines, in order but with gaps allowed, that a from i and b
  // from j have in common. The extra row and column stay 0 as the end case, and filling backwards
  // has the needed cells ready. Time and memory grow with the product of the two line counts.
  std::vector<std::vector<int>> lcs(a.size() + 1, std::vector<int>(b.size() + 1, 0));
  for (size_t i = a.size(); i-- > 0;) {
    for (size_t j = b.size(); j-- > 0;) {
      lcs[i][j] = a[i] == b[j] ? lcs[i + 1][j + 1] + 1 : std::max(lcs[i + 1][j], lcs[i][j + 1]);
    }
  }
  std::vector<std::string> out;
  size_t i = 0, j = 0;
  // The walk follows the larger count, and a tie removes before it adds. For lines a, b, c against
  // a, c, d: a is kept; at b against c, dropping b leaves 1 common line and adding c leaves 0, so
  // b gets "-"; c is kept; the first text is then used up and d gets "+".
  while (i < a.size() || j < b.size()) {
    if (i < a.size() && j < b.size() && a[i] == b[j]) {
      out.push_back("  " + a[i]);
      ++i;
      ++j;
    } else if (i < a.size() && (j == b.size() || lcs[i + 1][j] >= lcs[i][j + 1])) {
      out.push_back("- " + a[i++]);
    } else {
      out.push_back("+ " + b[j++]);
    }
  }
  return out;
}

std::string count(int n, const char* what) { return std::to_string(n) + " " + what; }

// The calls of a plan that write the change at `index` (Call::kFollows: the
// calls that only follow from others).
std::vector<const Call*> callsFor(const Plan* plan, int index) {
  // The pointers refer into the plan's own list, so the plan must outlive them and its calls must
  // not be added to or removed meanwhile.
  std::vector<const Call*> out;
  if (plan == nullptr) return out;
  for (const auto& c : plan->calls) {
    if (c.change == index) out.push_back(&c);
  }
  return out;
}

// A field name as the text view lists it: a step's stored values with the
// entries they change.
std::string fieldShown(const Call& c, const Field& f) {
  // Only a PATCH that lists entries gets the longer form, because the bare field name would not
  // tell which of the stored values change. One entry gives "(entry ...)", two give "(entries
  // ...)".
  if (c.method != Method::Patch || (f.name != "values" && f.name != "subflow_inputs" && f.name != "action_inputs") ||
      c.entries.empty()) {
    return f.name;
  }
  std::vector<std::string> quoted;
  for (const auto& e : c.entries) quoted.push_back(util::Quote(e));
  return f.name + (c.entries.size() == 1 ? " (entry " : " (entries ") + util::Join(quoted, ", ") + ")";
}

// One call for people: "PATCH sys_hub_flow_stage <sys_id>: label, order".
std::string callLine(const Call& c, const std::string& dim, const std::string& reset) {
  std::string line = std::string(MethodName(c.method)) + " " + dim + c.table + reset + " " + c.sysID;
  std::vector<std::string> names;
  for (const auto& f : c.fields) names.push_back(fieldShown(c, f));
  if (!names.empty()) line += ": " + util::Join(names, ", ");
  return util::EscapeControls(line);
}

// Unlike the text view, which lists field names, this gives each field's full value. The "entries"
// key is left out when there are none, so a reader must allow for its absence.
void writeCalls(util::JsonWriter& w, const std::vector<const Call*>& calls) {
  w.BeginArray();
  for (const auto* c : calls) {
    w.BeginObject();
    w.Key("method");
    w.String(MethodName(c->method));
    w.Key("table");
    w.String(c->table);
    w.Key("sys_id");
    w.String(c->sysID);
    w.Key("fields");
    w.BeginObject();
    for (const auto& f : c->fields) {
      w.Key(f.name);
      w.String(f.value);
    }
    w.EndObject();
    if (!c->entries.empty()) {
      w.Key("entries");
      w.BeginArray();
      for (const auto& e : c->entries) w.String(e);
      w.EndArray();
    }
    w.EndObject();
  }
  w.EndArray();
}

// A move changes a record too, so it counts with the changes.
int changes(const FlowDiff& diff) { return diff.Count(ChangeKind::Changed) + diff.Count(ChangeKind::Moved); }

}  // namespace

std::string DiffSummaryLine(const FlowDiff& diff, const Plan* plan) {
  // One added, two changed, one moved and none removed, with one POST and three PATCH calls, give
  // "Plan: 1 to add, 3 to change, 0 to remove; 4 calls (1 POST, 3 PATCH)."
  std::string line = "Plan: " + count(diff.Count(ChangeKind::Added), "to add") + ", " +
                     count(changes(diff), "to change") + ", " + count(diff.Count(ChangeKind::Removed), "to remove");
  if (plan != nullptr) {
    // The enum value is the index, so the array needs a slot for each Method. The list below fixes
    // the order shown and leaves out methods without a call.
    int byMethod[3] = {0, 0, 0};
    for (const auto& c : plan->calls) ++byMethod[static_cast<int>(c.method)];
    std::vector<std::string> kinds;
    for (const Method m : {Method::Post, Method::Patch, Method::Delete}) {
      if (byMethod[static_cast<int>(m)] > 0) kinds.push_back(count(byMethod[static_cast<int>(m)], MethodName(m)));
    }
    const size_t n = plan->calls.size();
    line += "; " + std::to_string(n) + (n == 1 ? " call" : " calls") +
            (kinds.empty() ? "" : " (" + util::Join(kinds, ", ") + ")");
  }
  return line + ".";
}

std::string DiffCountLine(const FlowDiff& diff) {
  // The moves in brackets are part of the changed count: two changed and one moved give "3 changed
  // (1 moved)".
  const int moved = diff.Count(ChangeKind::Moved);
  return count(diff.Count(ChangeKind::Added), "added") + ", " + count(changes(diff), "changed") +
         (moved > 0 ? " (" + count(moved, "moved") + ")" : "") + ", " +
         count(diff.Count(ChangeKind::Removed), "removed") + ".";
}

std::string DiffText(const FlowDiff& diff, Colour colour, const Plan* plan) {
  return DiffBlocks(diff, colour, plan) + "\n" + DiffSummaryLine(diff, plan) + "\n";
}

std::string DiffBlocks(const FlowDiff& diff, Colour colour, const Plan* plan) {
  const bool on = colour == Colour::On;
  const std::string dim = on ? util::ansi::kDim : "", reset = on ? util::ansi::kReset : "";
  std::string out;
  for (size_t index = 0; index < diff.changes.size(); ++index) {
    const PartChange& c = diff.changes[index];
    out += on ? std::string(markColour(c.kind)) + mark(c.kind) + reset : mark(c.kind);
    out += " " + c.part;
    if (!c.path.empty()) out += " " + dim + util::EscapeControls(c.path) + reset;
    out += " " + util::EscapeControls(c.title) + "\n";
    for (const auto& f : c.fields) {
      const std::string name = f.field.empty() ? "" : util::EscapeControls(f.field) + ": ";
      // An added or removed part has just one side to show, so its values are printed without an
      // arrow and empty ones are skipped.
      if (!IsChange(c.kind)) {
        const std::string& value = c.kind == ChangeKind::Added ? f.after : f.before;
        if (!value.empty()) out += "    " + util::EscapeControls(name + value) + "\n";
        continue;
      }
      // A line break on either side is enough to switch to the line diff; the arrow form is for
      // two values of one line each.
      if (f.before.find('\n') != std::string::npos || f.after.find('\n') != std::string::npos) {
        out += "    " + name + "\n";
        for (const auto& line : lineDiff(f.before, f.after)) out += "      " + util::EscapeControls(line) + "\n";
      } else {
        out += "    " + name + shown(f.before) + kArrow + shown(f.after) + "\n";
      }
    }
    if (plan == nullptr) continue;
    const auto calls = callsFor(plan, static_cast<int>(index));
    // A change an update has no call for: the flow's status and activity,
    // which are left to Flow Designer.
    if (calls.empty()) out += "    " + dim + "(not written)" + reset + "\n";
    for (const auto* call : calls) out += "    " + callLine(*call, dim, reset) + "\n";
  }
  // These calls carry no change's index, so the loop above has not printed them. Each names its
  // path and title here, as no heading does it for them.
  if (const auto follows = callsFor(plan, Call::kFollows); !follows.empty()) {
    out += "= written as the changes above require:\n";
    for (const auto* call : follows) {
      out += "    " + callLine(*call, dim, reset) + " " + dim +
             util::EscapeControls(call->path.empty() ? call->title : call->path + " " + call->title) + reset + "\n";
    }
  }
  return out;
}

std::string DiffJSON(const FlowDiff& diff, const Plan* plan) {
  std::string out;
  util::JsonWriter w(out, 2);
  w.BeginObject();
  w.Key("changes");
  w.BeginArray();
  for (size_t index = 0; index < diff.changes.size(); ++index) {
    const PartChange& c = diff.changes[index];
    w.BeginObject();
    w.Key("change");
    w.String(changeName(c.kind));
    w.Key("part");
    w.String(c.part);
    w.Key("path");
    w.String(c.path);
    w.Key("title");
    w.String(c.title);
    w.Key("fields");
    w.BeginArray();
    for (const auto& f : c.fields) {
      w.BeginObject();
      w.Key("field");
      w.String(f.field);
      // Old and new are passed on as they are, so an empty value stays empty here and does not
      // become "(none)".
      w.Key("old");
      w.String(f.before);
      w.Key("new");
      w.String(f.after);
      w.EndObject();
    }
    w.EndArray();
    // Without a plan the key is absent; with one, an empty array says that the change has no call.
    if (plan != nullptr) {
      w.Key("calls");
      writeCalls(w, callsFor(plan, static_cast<int>(index)));
    }
    w.EndObject();
  }
  w.EndArray();
  if (plan != nullptr) {
    w.Key("other_calls");
    writeCalls(w, callsFor(plan, Call::kFollows));
  }
  w.Key("summary");
  w.BeginObject();
  w.Key("add");
  w.Int(diff.Count(ChangeKind::Added));
  w.Key("change");
  // Moves are in this number and again under "move", so adding up the four counts would take them
  // twice: two changed and one moved give change 3, move 1.
  w.Int(changes(diff));
  w.Key("move");
  w.Int(diff.Count(ChangeKind::Moved));
  w.Key("remove");
  w.Int(diff.Count(ChangeKind::Removed));
  if (plan != nullptr) {
    w.Key("calls");
    // This is a number, while "calls" under a change is an array.
    w.Int(static_cast<int64_t>(plan->calls.size()));
  }
  w.EndObject();
  if (plan != nullptr) {
    w.Key("notes");
    w.BeginArray();
    for (const auto& n : plan->notes) w.String(n.text);
    w.EndArray();
  }
  w.EndObject();
  w.Flush();
  return out;
}

// Parts changed, moves included.
int ChangedParts(const FlowDiff& diff) { return diff.Count(ChangeKind::Changed) + diff.Count(ChangeKind::Moved); }

std::string UpdateResultJSON(const std::string& sysID, const std::string& name, const FlowDiff& diff, size_t records,
                             const std::string& url, const std::string& backup) {
  std::string out;
  util::JsonWriter w(out, 2);
  w.BeginObject();
  w.Key("sys_id");
  w.String(sysID);
  w.Key("name");
  w.String(name);
  w.Key("added");
  w.Int(diff.Count(ChangeKind::Added));
  w.Key("changed");
  w.Int(ChangedParts(diff));
  w.Key("removed");
  w.Int(diff.Count(ChangeKind::Removed));
  w.Key("records");
  // The caller supplies this count; it is not derived from the diff, whose counts are of parts and
  // not of records.
  w.Int(static_cast<int64_t>(records));
  w.Key("url");
  w.String(url);
  w.Key("backup");
  w.String(backup);
  w.EndObject();
  w.Flush();
  return out;
}

}  // namespace apply
