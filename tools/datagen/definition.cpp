/*
 * Builds flow definitions of a requested size as text, one numbered group of steps after another.
 * Both generators write into a Writer a group at a time, and when the total passes the target they
 * cut the text back to where the last group began, so the result ends on a complete step. Each
 * group after the first refers to a step of the one before it, so references run through the whole
 * document. Indentation is carried by hand: starting a list item returns the column of its keys,
 * and that column yields the column of whatever nests below.
 */
#include "definition.h"

#include <cstdio>
#include <string>
#include <vector>

namespace datagen {

namespace {

// The column under a key in `col` where its nested mapping or list starts.
int nested(int col) { return (col / 4 + 1) * 4; }

// Writes steps in the export layout, remembering each step's identity for the
// `_metadata` block.
class Writer {
 public:
  std::string text;
  // Grows together with `text` and must be cut back with it, or `_metadata` would name steps that
  // are gone.
  std::string meta;  // the entries of _metadata.steps

  void line(int col, const std::string& s) {
    text.append(static_cast<size_t>(col), ' ');
    text += s;
    text += '\n';
  }

  // Starts a list item at `dash`; returns the column of its keys.
  // `lead` is "- - " for the first item of a list nested in a list item.
  int item(int dash, const std::string& firstKey, const std::string& lead = "- ") {
    text.append(static_cast<size_t>(dash), ' ');
    text += lead;
    text += firstKey;
    text += '\n';
    // With a dash at 4 the keys land at 6, and nested(6) = 8 is where their own mappings start.
    // With "- - " and a dash at 8 they land at 12, and nested(12) = 16.
    return dash + static_cast<int>(lead.size());
  }

  // Starts a step with its identity keys; returns the column of its keys.
  int step(int dash, const std::string& id, const std::string& typeKey, const std::string& typeValue,
           const std::string& name, const char* metaType, const std::string& lead = "- ") {
    const int col = item(dash, "id: " + id, lead);
    // Counts before use, so the first step is number 1; uuid, comment and sys_id of a step all
    // come from the same count.
    const std::string uuid = uuidFor(++uuids_);
    line(col, "uuid: " + uuid);
    // A group holds 16 steps and 16 % 3 is 1, so the commented ones shift: group 0 comments its
    // steps 3, 6, 9, 12 and 15, group 1 its steps 2, 5, 8, 11 and 14.
    if (uuids_ % 3 == 0) line(col, "comment: Generated step " + std::to_string(uuids_) + " for load tests");
    line(col, typeKey + ": " + typeValue);
    line(col, "name: " + name);
    // The indents of 8 and 12 put the entries under `steps:`, the last line of kMetaHeader.
    meta += "        " + uuid + ":\n            sys_id: " + sysIdFor(uuids_) + "\n            type: " + metaType + "\n";
    return col;
  }

  // Plain and quoted values, a pill and a "$step.output" reference.
  void actionInputs(int col, const std::string& ref) {
    line(col, "inputs:");
    const int in = nested(col);
    // The escapes spell the quotes and arrows of pills in UTF-8. A \x escape swallows every hex
    // digit that follows it, so a pill whose text starts with 0-9, a-f or A-F needs the literal
    // split after the escape.
    line(in, "conditions: 'sys_id=\xe2\x80\xb9Trigger: assignment_group\xe2\x80\xba^active=true^EQ'");
    line(in, "record: $" + ref + ".record");
    line(in, "state: \"2\"");
    line(in, "table: incident");
    line(in, "values:");
    const int fm = nested(in);
    line(fm, "assigned_to: '\xe2\x80\xb9Step 1 - Look Up Record: record \xe2\x86\x92 manager\xe2\x80\xba'");
    line(fm, "priority: 2");
    line(fm, "work_notes: Escalated & re-assigned by $" + ref + ".record");
  }

  // One group of steps; `g` makes its ids unique, `prev` names a step of the
  // previous group that pills may refer to.
  void group(int g, const std::string& prev) {
    const std::string p = "g" + std::to_string(g);
    int col = step(4, p + "_lookup", "action", "lookup_record", "Look Up Record", "action");
    line(col, "inputs:");
    int in = nested(col);
    // g % 5 + 1 stays within 1 to 5: group 7 asks for priority<=3.
    line(in, "conditions: active=true^priority<=" + std::to_string(g % 5 + 1) + "^EQ");
    line(in, "if_multiple_records_are_found_action: use_first_record");
    line(in, "table: sys_user_group");
    if (!prev.empty()) line(in, "previous: $" + prev + ".record");

    col = step(4, p + "_if", "if", "Priority is Critical", "If", "flowLogic");
    line(col, "inputs:");
    in = nested(col);
    line(in, "condition: '\xe2\x80\xb9Trigger: priority\xe2\x80\xba=1^EQ'");
    line(in, "condition_name: Priority is Critical");
    line(in, "operator: '='");
    line(col, "then:");
    // `col` stays the key column of the If (6) until its `else:` is written. The steps in its
    // branches get their dash at nested(6) = 8, their keys at 10 and their inputs at 12.
    int inner = step(nested(col), p + "_update", "action", "update_record", "Update Record", "action");
    actionInputs(inner, p + "_lookup");
    inner = step(nested(col), p + "_notify", "subflow", "3e4f5a6b7c8d9e0f1a2b3c4d5e6f7a8b", "Notify On-Call Team",
                 "subflow");
    line(inner, "inputs:");
    in = nested(inner);
    line(in, "incident: '{{trigger.current}}'");
    line(in, "message: 'P1 incident \xe2\x80\xb9Trigger: number\xe2\x80\xba needs attention'");
    line(in, "urgency: \"1\"");
    line(col, "else_if:");
    // An else_if entry goes through item() rather than step(): it has no id, takes no number and
    // gets no `_metadata` entry. Its keys stand at 10, so the step in its `then` has its dash at
    // 12.
    int e = item(nested(col), "condition: Priority is 2 - High");
    line(e, "inputs:");
    line(nested(e), "condition: '\xe2\x80\xb9Trigger: priority\xe2\x80\xba=2'");
    line(e, "then:");
    inner = step(nested(e), p + "_log", "action", "log", "Log", "action");
    line(inner, "inputs:");
    in = nested(inner);
    line(in, "level: warn");
    line(in, "message: 'High priority incident: \xe2\x80\xb9Trigger: short_description\xe2\x80\xba'");
    line(col, "else:");
    inner = step(nested(col), p + "_email", "action", "send_email", "Send Email", "action");
    line(inner, "inputs:");
    in = nested(inner);
    line(in, "body:");
    line(nested(in), "script: |-");
    // The lines of a literal block must be indented deeper than their key: `script` stands at 16
    // here, its lines at 20.
    for (int k = 0; k < 3; ++k) {
      line(nested(nested(in)), "var caller = fd_data.trigger.current.caller_id; // line " + std::to_string(k));
    }
    line(in, "subject: Your incident " + p + " is being escalated");
    line(in, "to: '\xe2\x80\xb9Trigger: caller_id \xe2\x86\x92 email\xe2\x80\xba'");

    col = step(4, p + "_try", "try", "Try", "Try", "flowLogic");
    line(col, "do:");
    inner = step(nested(col), p + "_each", "for_each", "For Each", "For Each", "flowLogic");
    line(inner, "inputs:");
    line(nested(inner), "items: $" + p + "_lookup.records");
    line(inner, "do:");
    int deep = step(nested(inner), p + "_task", "action", "create_task", "Create Task", "action");
    actionInputs(deep, p + "_lookup");
    deep = step(nested(inner), p + "_wait", "wait", "Wait", "Wait For Duration", "flowLogic");
    line(deep, "inputs:");
    in = nested(deep);
    line(in, "approver:");
    line(nested(in), "display: Fred Luddy");
    line(nested(in), "value: 5137153cc611227c000bbd1bd8cd2005");
    line(in, "duration:");
    const int d = nested(in);
    line(d, "date_type: relative");
    // Runs from 1 to 60 and starts over: group 59 gives 60, group 60 gives 1.
    line(d, "duration: " + std::to_string(g % 60 + 1));
    line(d, "duration_type: minutes");
    line(col, "catch:");
    inner = step(nested(col), p + "_fail", "action", "log", "Log", "action");
    line(inner, "inputs:");
    line(nested(inner), "message: Escalation failed for " + p);

    col = step(4, p + "_par", "parallel", "Parallel", "Do in Parallel", "flowLogic");
    line(col, "branches:");
    for (int b = 0; b < 2; ++b) {
      const std::string bid = p + "_b" + std::to_string(b);
      // Each branch is a list of one step, started on its outer dash's line.
      const int bc = step(nested(col), bid, "action", "create_record", "Create Record", "action", "- - ");
      line(bc, "inputs:");
      line(nested(bc), "short_description: Branch " + std::to_string(b) + " of " + p);
      line(nested(bc), "table: incident_task");
    }

    col = step(4, p + "_until", "do_until", "State is resolved", "Do the following until", "flowLogic");
    line(col, "inputs:");
    in = nested(col);
    line(in, "condition: state=6");
    line(in, "operator: '='");
    line(col, "do:");
    inner = step(nested(col), p + "_refresh", "action", "lookup_record", "Look Up Record", "action");
    line(inner, "inputs:");
    in = nested(inner);
    // Points back across blocks, to the update step inside the `then` of the If.
    line(in, "record: $" + p + "_update.record");
    line(in, "table: incident");
  }

 private:
  static std::string uuidFor(int n) {
    char buf[40];
    // The last 12 digits are n itself, so two steps never share a uuid. The product may wrap
    // modulo 2^32, which is well defined because it is unsigned. The 36 characters and the
    // terminator fit in the buffer.
    std::snprintf(buf, sizeof buf, "%08x-7d3e-4a8b-9c61-%012x", static_cast<unsigned>(n) * 2654435761u,
                  static_cast<unsigned>(n));
    return buf;
  }
  static std::string sysIdFor(int n) {
    char buf[40];
    // 8 + 8 + 16 hex digits make 32 in all; the last 16 are n padded with zeros, so step 10 ends
    // in 000a.
    std::snprintf(buf, sizeof buf, "%08x%08x%016x", static_cast<unsigned>(n) * 2246822519u,
                  static_cast<unsigned>(n) ^ 0x5bd1e995u, static_cast<unsigned>(n));
    return buf;
  }
  // Not set back when a group is cut off, since nothing more is written after that.
  int uuids_ = 0;
};

// The stages name g0_if and g0_try, so these lines and the ids written by Writer::group must
// change together. The text ends in `steps:` because the Writer's text follows directly.
const char kHeader[] =
    "schema: nebula\n"
    "sys_id: 5f2e8c1a9b3d4e7f8a6b1c2d3e4f5a60\n"
    "name: Generated Escalation\n"
    "type: flow\n"
    "status: published\n"
    "description: |-\n"
    "    Escalates critical incidents & notifies the on-call team.\n"
    "    Owner: Service Desk \xe2\x80\x93 see KB0012345\n"
    "run_as: system\n"
    "access: public\n"
    "priority: MEDIUM\n"
    "scope: a1b2c3d4e5f60718293a4b5c6d7e8f90\n"
    "trigger:\n"
    "    type: record_created_or_updated\n"
    "    table: incident\n"
    "    conditions: active=true^priorityIN1,2^EQ\n"
    "    comment: Runs for active P1 and P2 incidents\n"
    "variables:\n"
    "    - name: escalation_count\n"
    "      label: Escalation Count\n"
    "      type: integer\n"
    "      max_length: 40\n"
    "    - name: escalation_note\n"
    "      label: Escalation Note\n"
    "      type: string\n"
    "      mandatory: true\n"
    "      max_length: 4000\n"
    "stages:\n"
    "    - label: Triage\n"
    "      value: triage\n"
    "      steps:\n"
    "        - 1\n"
    "        - g0_if\n"
    "      always_show: true\n"
    "    - label: Resolution\n"
    "      value: resolution\n"
    "      steps:\n"
    "        - g0_try\n"
    "        - 4\n"
    "steps:\n";

const char kMetaHeader[] =
    "_metadata:\n"
    "    trigger_sys_id: 0b1c2d3e4f5a6b7c8d9e0f1a2b3c4d5e\n"
    "    top_level_try_uiid: 9a8b7c6d-5e4f-4a3b-8c2d-1e0f9a8b7c6d\n"
    "    steps:\n";
// The keys under `variables` repeat the names declared in kHeader.
const char kMetaTail[] =
    "    variables:\n"
    "        escalation_count: 6c1d2e3f4a5b6c7d8e9f0a1b2c3d4e5f\n"
    "        escalation_note: 7d2e3f4a5b6c7d8e9f0a1b2c3d4e5f6a\n";

// As in kHeader, the stages name steps of the first group, here n0_look and n0_if from
// nestedGroup.
const char kNestedHeader[] =
    "schema: nebula\n"
    "name: Generated Triage\n"
    "type: flow\n"
    "status: published\n"
    "description: Many small steps, a third of them in if / else branches\n"
    "run_as: system\n"
    "trigger:\n"
    "    type: record_created\n"
    "    table: incident\n"
    "stages:\n"
    "    - label: Triage\n"
    "      value: triage\n"
    "      steps:\n"
    "        - n0_look\n"
    "        - n0_if\n"
    "        - 5\n"
    "steps:\n";

// One group of the nested shape: six steps, two of them in branches.
void nestedGroup(Writer& w, int g, const std::string& prev) {
  const std::string p = "n" + std::to_string(g);
  // Unlike Writer::step, this writes no uuid, leaves `meta` alone and returns the column of the
  // inputs, not of the keys: a dash at 4 gives 8.
  auto step = [&](int dash, const std::string& id, const std::string& typeKey, const std::string& typeValue) {
    const int col = w.item(dash, "id: " + id);
    w.line(col, typeKey + ": " + typeValue);
    w.line(col, "inputs:");
    return nested(col);
  };
  int in = step(4, p + "_look", "action", "lookup_record");
  w.line(in, "conditions: priority=" + std::to_string(g % 5 + 1));
  w.line(in, "table: incident");
  if (!prev.empty()) w.line(in, "after: $" + prev + ".record");

  in = step(4, p + "_upd", "action", "update_record");
  w.line(in, "record: $" + p + "_look.record");
  w.line(in, "values:");
  w.line(nested(in), "priority: " + std::to_string(g % 4 + 1));
  w.line(nested(in), "notes: '\xe2\x80\xb9Trigger: Assigned to\xe2\x80\xba'");

  in = step(4, p + "_log", "action", "log");
  w.line(in, "level: info");
  w.line(in, "message: $" + p + "_upd.record");

  const int col = w.item(4, "id: " + p + "_if");
  w.line(col, "if: Critical");
  w.line(col, "inputs:");
  w.line(nested(col), "condition: '\xe2\x80\xb9Trigger: Priority\xe2\x80\xba=1'");
  w.line(nested(col), "condition_name: Critical");
  w.line(col, "then:");
  in = step(nested(col), p + "_mail", "action", "send_email");
  w.line(in, "body: $" + p + "_look.record");
  w.line(in, "subject: Critical " + p);
  w.line(in, "to: '\xe2\x80\xb9Trigger: Caller\xe2\x80\xba'");
  w.line(col, "else:");
  in = step(nested(col), p + "_skip", "action", "log");
  w.line(in, "level: debug");
  w.line(in, "message: Not critical");
}

}  // namespace

std::string GenerateNestedDefinition(size_t targetBytes) {
  Writer w;
  // sizeof counts the terminating zero, which the returned text does not hold.
  const size_t fixed = sizeof kNestedHeader - 1;
  std::string prev;
  for (int g = 0;; ++g) {
    const size_t before = w.text.size();
    nestedGroup(w, g, prev);
    // A total equal to the target is kept. `g > 0` keeps group 0 even when it alone passes the
    // target, so the steps named in the stages are there at any size.
    if (fixed + w.text.size() > targetBytes && g > 0) {
      w.text.resize(before);
      break;
    }
    // After group 0 this is n0_upd, which group 1 puts into its `after` input.
    prev = "n" + std::to_string(g) + "_upd";
  }
  return kNestedHeader + w.text;
}

std::string GenerateDefinition(size_t targetBytes) {
  Writer w;
  const size_t fixed = (sizeof kHeader - 1) + (sizeof kMetaHeader - 1) + (sizeof kMetaTail - 1);
  std::string prev;
  for (int g = 0;; ++g) {
    const size_t textBefore = w.text.size(), metaBefore = w.meta.size();
    w.group(g, prev);
    // The `_metadata` entries count as well, since each step adds to both buffers.
    if (fixed + w.text.size() + w.meta.size() > targetBytes && g > 0) {
      w.text.resize(textBefore);
      w.meta.resize(metaBefore);
      break;
    }
    prev = "g" + std::to_string(g) + "_update";
  }
  return kHeader + w.text + kMetaHeader + w.meta + kMetaTail;
}

}  // namespace datagen
