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

std::string shown(const std::string& s) { return s.empty() ? "(none)" : util::EscapeControls(util::Quote(s)); }

// A line diff of two texts: the longest common run of lines kept, the rest
// marked "-" and "+".
std::vector<std::string> lineDiff(const std::string& before, const std::string& after) {
  std::vector<std::string> a, b;
  for (auto l : util::Split(before, "\n")) a.emplace_back(l);
  for (auto l : util::Split(after, "\n")) b.emplace_back(l);
  std::vector<std::vector<int>> lcs(a.size() + 1, std::vector<int>(b.size() + 1, 0));
  for (size_t i = a.size(); i-- > 0;) {
    for (size_t j = b.size(); j-- > 0;) {
      lcs[i][j] = a[i] == b[j] ? lcs[i + 1][j + 1] + 1 : std::max(lcs[i + 1][j], lcs[i][j + 1]);
    }
  }
  std::vector<std::string> out;
  size_t i = 0, j = 0;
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

// A move changes a record too, so it counts with the changes.
int changes(const FlowDiff& diff) { return diff.Count(ChangeKind::Changed) + diff.Count(ChangeKind::Moved); }

}  // namespace

std::string DiffSummaryLine(const FlowDiff& diff) {
  return "Plan: " + count(diff.Count(ChangeKind::Added), "to add") + ", " + count(changes(diff), "to change") + ", " +
         count(diff.Count(ChangeKind::Removed), "to remove") + ".";
}

std::string DiffCountLine(const FlowDiff& diff) {
  const int moved = diff.Count(ChangeKind::Moved);
  return count(diff.Count(ChangeKind::Added), "added") + ", " + count(changes(diff), "changed") +
         (moved > 0 ? " (" + count(moved, "moved") + ")" : "") + ", " +
         count(diff.Count(ChangeKind::Removed), "removed") + ".";
}

std::string DiffText(const FlowDiff& diff, Colour colour) {
  return DiffBlocks(diff, colour) + "\n" + DiffSummaryLine(diff) + "\n";
}

std::string DiffBlocks(const FlowDiff& diff, Colour colour) {
  const bool on = colour == Colour::On;
  const std::string dim = on ? util::ansi::kDim : "", reset = on ? util::ansi::kReset : "";
  std::string out;
  for (const auto& c : diff.changes) {
    out += on ? std::string(markColour(c.kind)) + mark(c.kind) + reset : mark(c.kind);
    out += " " + c.part;
    if (!c.path.empty()) out += " " + dim + util::EscapeControls(c.path) + reset;
    out += " " + util::EscapeControls(c.title) + "\n";
    for (const auto& f : c.fields) {
      const std::string name = f.field.empty() ? "" : util::EscapeControls(f.field) + ": ";
      if (!IsChange(c.kind)) {
        const std::string& value = c.kind == ChangeKind::Added ? f.after : f.before;
        if (!value.empty()) out += "    " + util::EscapeControls(name + value) + "\n";
        continue;
      }
      if (f.before.find('\n') != std::string::npos || f.after.find('\n') != std::string::npos) {
        out += "    " + name + "\n";
        for (const auto& line : lineDiff(f.before, f.after)) out += "      " + util::EscapeControls(line) + "\n";
      } else {
        out += "    " + name + shown(f.before) + kArrow + shown(f.after) + "\n";
      }
    }
  }
  return out;
}

std::string DiffJSON(const FlowDiff& diff) {
  std::string out;
  util::JsonWriter w(out, 2);
  w.BeginObject();
  w.Key("changes");
  w.BeginArray();
  for (const auto& c : diff.changes) {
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
      w.Key("old");
      w.String(f.before);
      w.Key("new");
      w.String(f.after);
      w.EndObject();
    }
    w.EndArray();
    w.EndObject();
  }
  w.EndArray();
  w.Key("summary");
  w.BeginObject();
  w.Key("add");
  w.Int(diff.Count(ChangeKind::Added));
  w.Key("change");
  w.Int(changes(diff));
  w.Key("move");
  w.Int(diff.Count(ChangeKind::Moved));
  w.Key("remove");
  w.Int(diff.Count(ChangeKind::Removed));
  w.EndObject();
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
