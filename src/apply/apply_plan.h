#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "apply/plan.h"
#include "sn/client.h"
#include "util/context.h"
#include "util/error.h"

namespace apply {

// Writes side by side, as the fetch reads.
constexpr size_t kApplyConcurrency = 6;

// How long a write that got no answer is given to land before the records are
// read back after an undo.
constexpr auto kInDoubtSettle = std::chrono::seconds(2);

struct ApplyOptions {
  size_t concurrency = kApplyConcurrency;
  // Called on the calling thread as writes answer: (answered, total).
  std::function<void(size_t, size_t)> progress;
  // Called once when a failed or interrupted run starts its undo, with the
  // number of writes it takes back.
  std::function<void(size_t)> undoing;
  // Cancelled to stop the undo (a second interrupt): the records not yet
  // taken back are listed.
  util::Context stopUndo = util::Context::Background();
  // The longest wait for one write's answer; a write without an answer by
  // then is in doubt.
  std::chrono::milliseconds writeTimeout = std::chrono::seconds(60);
  std::chrono::milliseconds settle = kInDoubtSettle;
};

// What became of a record a failed run wrote, as read back after the undo.
enum class LeftState {
  AsWritten,        // the undo could not put it back
  ChangedByOthers,  // someone else changed it after this run wrote it; left alone
  NotOurs,          // a record under the sys_id is not what this run sent; left alone
  Unknown,          // it could not be read back
  UndoStopped,      // the undo was stopped before it reached it
};
const char* LeftStateText(LeftState s);

// A record a failed run could not take back, and what the run did to it.
struct LeftBehind {
  std::string table, sysID;
  Method method = Method::Post;
  LeftState state = LeftState::AsWritten;
};

// Whether reading back after an undo showed every record as it was.
enum class ReadBack { NotNeeded, AsBefore, Failed };

struct ApplyOutcome {
  std::optional<util::Error> error;  // the first failure, or the interrupt; none on success
  size_t written = 0;                // writes the instance acknowledged
  size_t undone = 0;                 // writes taken back after a failure
  std::vector<LeftBehind> leftBehind;
  // Writes that got no answer: read back as they were before the run, yet
  // one the instance is still working on can land later.
  std::vector<LeftBehind> inDoubt;
  ReadBack readBack = ReadBack::NotNeeded;
  bool ok() const { return !error; }
  // True only when the records were read back after the undo, each was as
  // before the run, and no write is left in doubt.
  bool nothingLeft() const { return leftBehind.empty() && inDoubt.empty() && readBack == ReadBack::AsBefore; }
};

// Sends a plan's calls. First the preconditions of the calls are checked in
// one read per table: a record to change or delete must still have the change
// count the plan saw, a sys_id to insert under must be free; otherwise
// nothing is written and the error (a Conflict) names the records. Then by
// depth (the flow record before the records that name it), and within a
// depth up to `concurrency` at once. Every call sent is remembered before it
// is sent. A change's answer must show the record's change count one above
// the one the plan saw; a larger one means someone else wrote it meanwhile,
// and the run stops. On the first failure, or once `ctx` is cancelled, no
// further call starts; the writes in flight are let answer, and then every
// call sent is taken back, newest first: a write the instance refused is not
// (it did not happen); an acknowledged one is (an insert deleted, a change
// changed back, unless someone changed the record after it, a deleted record
// inserted again under its sys_id); a write with no answer is read first and
// taken back only when it landed as this run sent it. Then the records are
// read back, after `settle` when a write had no answer: what is not as it was
// before the run is listed in the outcome. Nothing the plan does not name is
// touched.
ApplyOutcome ApplyPlanCtx(const util::Context& ctx, const sn::Client& client, const Plan& plan,
                          const ApplyOptions& options = {});

// What a failed run's undo did, as lines for the user: that nothing was left
// changed (only when reading the records back showed it), or each record left
// and how; and how many writes got no answer.
std::string UndoReport(const ApplyOutcome& outcome);

// The JSON body of an insert: the call's fields as one object of strings.
std::string InsertBody(const Call& call);
std::string FieldsBody(const std::vector<Field>& fields);

}  // namespace apply
