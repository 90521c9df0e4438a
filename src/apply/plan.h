#pragma once

#include <string>
#include <vector>

namespace apply {

// What a call does to one record of the Table API.
enum class Method { Post, Patch, Delete };
const char* MethodName(Method m);  // "POST", "PATCH", "DELETE"

// The part of a flow a record holds; plans are summarised by it.
// A Value is a record that holds one input's value of a trigger or a step
// (sys_variable_value), where the instance keeps them in records of their own.
enum class RecordKind { Flow, Trigger, Input, Output, Variable, Stage, Step, Value };

// What is checked of a call's record just before the run's first write.
enum class Precondition { None, Unchanged, Free };

struct Field {
  std::string name, value;
};

// One Table API call of a plan. Inserts carry the sys_id minted for them.
struct Call {
  Method method = Method::Post;
  RecordKind kind = RecordKind::Step;
  std::string table, sysID;
  std::vector<Field> fields;  // in the order they are sent
  // How the plan shows the call: the record's title (a step's name and alias:
  // "Find Incident" (lookup_record)), the block it sits in (in If "Priority
  // is 1"), and for steps the document path it comes from.
  std::string title, place, path;
  // Calls at the same depth may run side by side; a call runs only after
  // every call of a smaller depth has answered (the flow record goes first).
  int depth = 1;
  // What puts the record back after a failed run: the old values of the
  // fields a PATCH changes, or the whole record a DELETE removes. An insert
  // is taken back by deleting it.
  std::vector<Field> undoFields;
  // For an update, the part of its review this call writes: an index into
  // the review's changes, or kFollows for a record written only because of
  // other changes (a step renumbered by a step added before it).
  static constexpr int kFollows = -1;
  int change = kFollows;
  // For a PATCH of a step's stored values, the names of the entries it
  // changes (every other entry is sent back as the instance holds it).
  std::vector<std::string> entries;
  // What the record must still be just before the call is sent: unchanged
  // since the plan was checked (`seenModCount`, its sys_mod_count then), or
  // free (no record has the sys_id, for one taken from a document).
  Precondition precondition = Precondition::None;
  std::string seenModCount;
};

// What a plan wants the user to know before it is applied, by kind, so that
// code choosing among them never reads their wording.
enum class NoteKind {
  DraftOnly,    // the document asks for a published or active flow; it is written as a draft
  NameNotKept,  // the instance shows a step under another name than the document gives it
  SameName,     // a flow of the same name already exists
};

struct Note {
  NoteKind kind;
  std::string text;
};

// An ordered list of calls, with what the plan wants the user to know.
struct Plan {
  std::string flowSysID, flowName;
  std::vector<Call> calls;
  std::vector<Note> notes;  // printed as warnings before the plan is applied
};

// How many records of each kind a plan writes.
struct PlanSummary {
  int records = 0, flows = 0, triggers = 0, steps = 0, inputs = 0, outputs = 0, variables = 0, stages = 0, values = 0;
};
PlanSummary Summarize(const Plan& plan);

}  // namespace apply
