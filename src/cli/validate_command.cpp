/*
 * Checks definition files and reports the findings as text, JSON, SARIF or JUnit. `runValidate`
 * collects one report per path and hands the whole list to a machine format after the loop, while
 * text is written as each file is checked. `checkDefinition` serves commands that need the parsed
 * definition: it uses the same checker and the same text and JSON writers, but for a valid file it
 * prints just the warnings. Machine formats go to standard output and text to standard error, so
 * the two can be redirected apart.
 */
#include "cli/validate_command.h"

#include <algorithm>

#include "cli/options.h"
#include "cli/validate_junit.h"
#include "cli/validate_report.h"
#include "cli/validate_sarif.h"
#include "schema/flow_def.h"
#include "schema/problem_kind.h"
#include "util/ansi.h"
#include "util/json_writer.h"
#include "util/text.h"
#include "version.h"

namespace cli {

namespace {

bool allValid(const std::vector<FileReport>& reports) {
  // True for an empty list as well, so a call without paths returns exit code 0.
  return std::all_of(reports.begin(), reports.end(), [](const FileReport& r) { return r.valid(); });
}

// This program, as reports for CI name the tool that checked the files.
ReportTool ToolOf() { return ReportTool{"tavrine", build::kVersion, build::kHomepageURL}; }

// Writes into an object that the caller has opened and will close, so the same members serve a
// lone result and an entry of "files". A value that is not known is left out instead of written
// empty: no name, zero steps, no suggestion, no position.
void writeResultMembers(util::JsonWriter& w, const FileReport& r) {
  w.Key("valid");
  w.Bool(r.valid());
  if (!r.name.empty()) {
    w.Key("name");
    w.String(r.name);
  }
  if (r.valid()) {
    w.Key("type");
    w.String(r.type);
    if (r.steps != 0) {
      w.Key("steps");
      w.Int(r.steps);
    }
  }
  if (!r.valid()) {
    w.Key("errors");
    w.BeginArray();
    for (const auto& p : r.problems) {
      w.BeginObject();
      w.Key("message");
      w.String(p.message);
      if (!p.suggestion.empty()) {
        w.Key("suggestion");
        w.String(p.suggestion);
      }
      w.Key("code");
      w.String(schema::InfoOf(p.kind).code);
      if (p.pos.line > 0) {
        w.Key("line");
        w.Int(p.pos.line);
      }
      if (p.pos.column > 0) {
        w.Key("column");
        w.Int(p.pos.column);
      }
      w.EndObject();
    }
    w.EndArray();
  }
  if (!r.warnings.empty()) {
    w.Key("warnings");
    w.BeginArray();
    // Warnings are plain strings here, without the code and position that errors carry.
    for (const auto& warning : r.warnings) w.String(warning.message);
    w.EndArray();
  }
}

// One file: its result object. Several: {"valid": <all valid>, "files":
// [{"file": <path>, <result members>}, ...]}.
std::string resultJSON(const std::vector<FileReport>& reports) {
  std::string out;
  util::JsonWriter w(out);
  w.BeginObject();
  // An empty list takes the second form too, giving "valid": true and an empty "files" array.
  if (reports.size() == 1) {
    writeResultMembers(w, reports.front());
  } else {
    w.Key("valid");
    w.Bool(allValid(reports));
    w.Key("files");
    w.BeginArray();
    for (const auto& r : reports) {
      w.BeginObject();
      w.Key("file");
      w.String(r.path);
      writeResultMembers(w, r);
      w.EndObject();
    }
    w.EndArray();
  }
  w.EndObject();
  return out;
}

// "line:column " of a problem for the text report, as compilers place theirs;
// nothing where the place is not known (an unreadable file names its line in
// its message).
std::string placeOf(const schema::SourcePos& pos) {
  if (pos.line <= 0 || pos.column <= 0) return "";
  return std::to_string(pos.line) + ":" + std::to_string(pos.column) + " ";
}

// The human-readable report of one file after its "Validating" line, on
// standard error.
void writeText(Io& io, const FileReport& r, bool color) {
  namespace ansi = util::ansi;
  // With colour off all five are empty, so the same statements below write plain text.
  const std::string R = color ? ansi::kRed : "", G = color ? ansi::kGreen : "", D = color ? ansi::kDim : "",
                    Y = color ? ansi::kYellow : "", Z = color ? ansi::kReset : "";
  // An unreadable file is reported by its first problem alone, which the fixed count of 1 matches.
  // `front()` relies on such a report holding at least one problem.
  if (!r.readable()) {
    io.err << "  " << R << "\xe2\x9c\x97" << Z << " " << util::EscapeControls(r.problems.front().message) << "\n"
           << "\n  1 validation error found. See FLOW_SPEC.md for the full specification.\n\n";
    return;
  }
  io.err << "  " << G << "\xe2\x9c\x93" << Z << " YAML syntax valid\n";
  if (!r.problems.empty()) {
    for (const auto& p : r.problems) {
      io.err << "  " << R << "\xe2\x9c\x97" << Z << " " << placeOf(p.pos) << util::EscapeControls(p.message) << "\n";
      if (!p.suggestion.empty())
        io.err << "    " << D << "\xe2\x86\x92 " << util::EscapeControls(p.suggestion) << Z << "\n";
    }
  } else {
    // These lines are not separate results: they appear together when the list of problems is
    // empty.
    for (const char* line : {"Required fields present", "Trigger configuration valid", "Step structure valid",
                             "Pill references valid", "Stage definitions valid"}) {
      io.err << "  " << G << "\xe2\x9c\x93" << Z << " " << line << "\n";
    }
  }
  for (const auto& w : r.warnings) {
    io.err << "  " << Y << "!" << Z << " " << placeOf(w.pos) << util::EscapeControls(w.message) << "\n";
  }
  // Tested a second time so that the warnings stand between the problems and their count.
  if (!r.problems.empty()) {
    io.err << "\n  " << r.problems.size()
           << " validation error(s) found. See FLOW_SPEC.md for the full specification.\n\n";
    return;
  }
  std::string summary =
      "Flow " + util::Quote(r.name) + " (" + util::EscapeControls(r.type) + ", " + std::to_string(r.steps) + " steps";
  // With 3 steps and 0 stages the summary ends in "3 steps)"; with 2 stages, in "3 steps, 2
  // stages)".
  if (r.stages > 0) summary += ", " + std::to_string(r.stages) + " stages";
  summary += ")";
  io.err << "\n  " << G << "Valid!" << Z << " " << summary << "\n\n";
}

}  // namespace

// Returns the parsed definition, or nothing once the report has been printed, so a caller needs no
// message of its own.
std::optional<schema::FlowDef> checkDefinition(Io& io, const std::string& path, bool color, const std::string& output,
                                               bool strict) {
  schema::FlowDef def;
  const FileReport r = CheckFile(path, strict, &def);
  if (!r.valid()) {
    // An `output` other than "json", such as "sarif", gets the text report here.
    if (output == "json") {
      io.out << resultJSON({r}) << "\n";
    } else {
      io.err << "\n  Validating " << util::EscapeControls(path) << "...\n\n";
      writeText(io, r, color);
    }
    return std::nullopt;
  }
  // Sent to standard error, which leaves standard output to the calling command's own result.
  for (const auto& w : r.warnings) io.err << "Warning: " << util::EscapeControls(w.message) << "\n";
  return def;
}

int runValidate(Io& io, const ValidateArgs& args) {
  const OutputFormat format = OutputFormatNamed(args.output);
  const bool text = format == OutputFormat::Human;
  // An output the command has no form for still gets the text report; the
  // warning says so, as a mistyped "sarif" would otherwise pass in silence.
  if (text && !args.output.empty()) {
    io.err << "Warning: --output " << util::Quote(args.output)
           << " is not an output of --validate (json, sarif, junit); the report is text on standard error\n";
  }
  std::vector<FileReport> reports;
  for (const auto& path : args.paths) {
    // Text reports go out file by file, so a long run shows its progress.
    if (text) io.err << "\n  Validating " << util::EscapeControls(path) << "...\n\n";
    // Kept for text output too, since the exit code depends on the whole list. An invalid file
    // does not end the loop, so the paths after it are still checked.
    reports.push_back(CheckFile(path, args.strict));
    if (text) writeText(io, reports.back(), args.color);
  }
  switch (format) {
    // Nothing is left to write: the text went out during the loop.
    case OutputFormat::Human: break;
    case OutputFormat::Json: io.out << resultJSON(reports) << "\n"; break;
    case OutputFormat::Sarif: io.out << SarifReport(reports, ToolOf()) << "\n"; break;
    // Written as it stands, without the newline that the JSON and SARIF reports get here.
    case OutputFormat::Junit: io.out << JunitReport(reports); break;
  }
  return allValid(reports) ? 0 : 1;
}

}  // namespace cli
