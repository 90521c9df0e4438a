/*
 * Renders a plan as text or JSON, and the outcome of a created flow as JSON. Both plan views walk
 * the calls in plan order and take their totals from Summarize, so the closing line of the text
 * and the JSON summary agree. Nothing here changes the plan or talks to the instance; each
 * function builds a string and returns it.
 */
#include "apply/plan_view.h"

#include "util/ansi.h"
#include "util/json_writer.h"
#include "util/text.h"

namespace apply {

namespace {

// Only 1 takes the singular, so 0 gives "0 flows".
std::string count(int n, const char* one, const char* many) { return std::to_string(n) + " " + (n == 1 ? one : many); }

const char* sign(Method m) {
  switch (m) {
    case Method::Post: return "+";
    case Method::Patch: return "~";
    case Method::Delete: return "-";
  }
  return "+";
}

const char* signColour(Method m) {
  switch (m) {
    case Method::Post: return util::ansi::kGreen;
    case Method::Patch: return util::ansi::kYellow;
    case Method::Delete: return util::ansi::kRed;
  }
  return util::ansi::kGreen;
}

}  // namespace

std::string SummaryLine(const PlanSummary& s) {
  std::vector<std::string> parts;
  // Kinds without records are left out: one flow and two steps give "Plan: 3 records to create (1
  // flow, 2 steps).", and an empty plan has no brackets.
  if (s.flows) parts.push_back(count(s.flows, "flow", "flows"));
  if (s.triggers) parts.push_back(count(s.triggers, "trigger", "triggers"));
  if (s.steps) parts.push_back(count(s.steps, "step", "steps"));
  if (s.inputs) parts.push_back(count(s.inputs, "input", "inputs"));
  if (s.outputs) parts.push_back(count(s.outputs, "output", "outputs"));
  if (s.variables) parts.push_back(count(s.variables, "variable", "variables"));
  if (s.stages) parts.push_back(count(s.stages, "stage", "stages"));
  if (s.values) parts.push_back(count(s.values, "input value", "input values"));
  std::string line = "Plan: " + count(s.records, "record", "records") + " to create";
  if (!parts.empty()) line += " (" + util::Join(parts, ", ") + ")";
  return line + ".";
}

std::string PlanText(const Plan& plan, Colour colour) {
  const bool on = colour == Colour::On;
  // With colour off these are empty, so the lines below give plain text without a second branch.
  const std::string dim = on ? util::ansi::kDim : "", reset = on ? util::ansi::kReset : "";
  std::string out;
  for (const auto& c : plan.calls) {
    // The first part is made a std::string because two char pointers cannot be added.
    out += on ? std::string(signColour(c.method)) + sign(c.method) + reset : sign(c.method);
    out += " ";
    out += MethodName(c.method);
    // The title is escaped before the colour codes are put around the text, so the plan's own
    // codes are not escaped with it.
    out += " " + dim + c.table + reset + "  " + util::EscapeControls(c.title);
    if (!c.place.empty()) out += " " + dim + util::EscapeControls(c.place) + reset;
    out += "\n";
  }
  out += "\n" + SummaryLine(Summarize(plan)) + "\n";
  return out;
}

std::string PlanJSON(const Plan& plan) {
  std::string out;
  util::JsonWriter w(out, 2);
  w.BeginObject();
  w.Key("plan");
  w.BeginArray();
  for (const auto& c : plan.calls) {
    w.BeginObject();
    w.Key("method");
    w.String(MethodName(c.method));
    w.Key("table");
    w.String(c.table);
    w.Key("sys_id");
    w.String(c.sysID);
    // A call without a document path has no "path" key, rather than an empty one.
    if (!c.path.empty()) {
      w.Key("path");
      w.String(c.path);
    }
    w.Key("fields");
    w.BeginObject();
    for (const auto& f : c.fields) {
      w.Key(f.name);
      w.String(f.value);
    }
    w.EndObject();
    w.EndObject();
  }
  w.EndArray();
  const PlanSummary s = Summarize(plan);
  w.Key("summary");
  w.BeginObject();
  // The first entry spells out the pair type, which the braced entries after it take on. Zero
  // counts are written too, so a program finds every key.
  for (const auto& [key, n] : {std::pair<const char*, int>{"records", s.records},
                               {"flows", s.flows},
                               {"triggers", s.triggers},
                               {"steps", s.steps},
                               {"inputs", s.inputs},
                               {"outputs", s.outputs},
                               {"variables", s.variables},
                               {"stages", s.stages},
                               {"values", s.values}}) {
    w.Key(key);
    w.Int(n);
  }
  w.EndObject();
  if (!plan.notes.empty()) {
    w.Key("notes");
    w.BeginArray();
    for (const auto& n : plan.notes) w.String(n.text);
    w.EndArray();
  }
  w.EndObject();
  w.Flush();
  return out;
}

std::string CreateResultJSON(const Plan& plan, const std::string& url) {
  std::string out;
  util::JsonWriter w(out, 2);
  w.BeginObject();
  w.Key("sys_id");
  w.String(plan.flowSysID);
  w.Key("name");
  w.String(plan.flowName);
  w.Key("url");
  w.String(url);
  w.Key("records");
  // The same number as `records` in the plan's summary, since each call writes one record.
  w.Int(static_cast<int64_t>(plan.calls.size()));
  w.EndObject();
  w.Flush();
  return out;
}

}  // namespace apply
