#include "apply/apply_plan.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <set>
#include <thread>

#include "apply/record_tables.h"
#include "sn/table_read.h"
#include "sn/table_write.h"
#include "util/json_writer.h"
#include "util/text.h"

namespace apply {

namespace {

// How often the waiting thread reports progress while writes run.
constexpr auto kProgressTick = std::chrono::milliseconds(50);

using Record = std::map<std::string, std::string>;

sn::TableWrite writeOf(const Call& c) {
  sn::TableWrite w;
  w.table = c.table;
  w.sysID = c.sysID;
  switch (c.method) {
    case Method::Post:
      w.method = sn::WriteMethod::Insert;
      w.body = InsertBody(c);
      break;
    case Method::Patch:
      w.method = sn::WriteMethod::Update;
      w.body = InsertBody(c);
      break;
    case Method::Delete: w.method = sn::WriteMethod::Delete; break;
  }
  return w;
}

std::string fieldOf(const Record& r, const char* name) {
  auto it = r.find(name);
  return it == r.end() ? std::string() : it->second;
}

std::string named(const Call& c) { return c.table + " " + c.sysID; }

// What the instance said to a write.
enum class Answer {
  Acknowledged,  // done
  Refused,       // an answer that refused it: it did not happen
  InDoubt,       // no answer (a timeout, a lost connection, a gateway's error): it may have happened
};

Answer answerOf(const util::Error& e) {
  if (e.Is(util::ErrorKind::Unauthorized) || e.Is(util::ErrorKind::NotFound)) return Answer::Refused;
  // A gateway's error or timeout says nothing of what the instance behind it did.
  if (e.Is(util::ErrorKind::Api)) {
    const int s = e.apiStatus();
    return s == 502 || s == 503 || s == 504 ? Answer::InDoubt : Answer::Refused;
  }
  return Answer::InDoubt;
}

struct Sent {
  size_t call = 0;
  Answer answer = Answer::InDoubt;
  Record reply;  // the record as the answer showed it
};

// The state the writers of one run share.
struct Run {
  std::mutex mu;
  std::condition_variable changed;
  std::vector<Sent> sent;  // in the order they were sent
  std::optional<util::Error> failure;
  size_t answered = 0;
  size_t acknowledged = 0;
  size_t running = 0;
};

// The failure of a change whose answer shows that someone else wrote the
// record between the check and the write; none when the count is as expected.
std::optional<util::Error> raced(const Call& c, const Record& reply) {
  if (c.method != Method::Patch || c.precondition != Precondition::Unchanged) return std::nullopt;
  const std::string now = fieldOf(reply, "sys_mod_count");
  if (now.empty() || c.seenModCount.empty()) return std::nullopt;
  const std::string expected = std::to_string(util::ParseInt64OrZero(c.seenModCount) + 1);
  if (now == expected) return std::nullopt;
  std::string who;
  if (const std::string by = fieldOf(reply, "sys_updated_by"); !by.empty()) who = " (last by " + by + ")";
  return util::Error("someone else changed " + named(c) + " while this run wrote it: its change count went from " +
                         c.seenModCount + " to " + now + " instead of " + expected + who,
                     util::ErrorKind::Conflict);
}

// Runs the calls `indexes` with up to `workers` threads; stops starting new
// ones once a call failed or `stop` is done.
void runGroup(const util::Context& stop, const sn::Client& client, const Plan& plan, const std::vector<size_t>& indexes,
              size_t workers, Run& run, const ApplyOptions& options) {
  std::atomic<size_t> next{0};
  auto worker = [&] {
    while (true) {
      size_t i, slot;
      {
        std::lock_guard<std::mutex> lock(run.mu);
        if (run.failure || stop.Done()) return;
        const size_t k = next++;
        if (k >= indexes.size()) return;
        i = indexes[k];
        slot = run.sent.size();
        run.sent.push_back({i, Answer::InDoubt, {}});
        ++run.running;
      }
      // Writes are not aborted by an interrupt: one in flight may land anyway,
      // so it is let answer (within the write timeout) before the undo starts.
      const util::Context writes = util::Context::Background().WithTimeout(options.writeTimeout);
      const Call& c = plan.calls[i];
      auto answer = sn::WriteRecordAnswerCtx(writes, client, writeOf(c));
      {
        std::lock_guard<std::mutex> lock(run.mu);
        --run.running;
        ++run.answered;
        Sent& s = run.sent[slot];
        if (answer) {
          ++run.acknowledged;
          s.answer = Answer::Acknowledged;
          s.reply = std::move(*answer);
          if (auto e = raced(c, s.reply); e && !run.failure) run.failure = e;
        } else {
          s.answer = answerOf(answer.error());
          if (!run.failure) run.failure = answer.error().Wrap(std::string(MethodName(c.method)) + " " + named(c));
        }
      }
      run.changed.notify_all();
    }
  };
  std::vector<std::thread> threads;
  const size_t n = std::max<size_t>(1, std::min(workers, indexes.size()));
  for (size_t t = 0; t < n; ++t) threads.emplace_back(worker);
  {
    std::unique_lock<std::mutex> lock(run.mu);
    size_t reported = static_cast<size_t>(-1);
    while (true) {
      const bool finished = next.load() >= indexes.size() && run.running == 0;
      const bool stopping = (run.failure || stop.Done()) && run.running == 0;
      if (options.progress && run.answered != reported) {
        reported = run.answered;
        const size_t answered = run.answered;
        lock.unlock();
        options.progress(answered, plan.calls.size());
        lock.lock();
        continue;
      }
      if (finished || stopping) break;
      run.changed.wait_for(lock, kProgressTick);
    }
  }
  for (auto& t : threads) t.join();
}

// The records of `ids` by table, read in one request per table; none when a read fails.
std::optional<std::map<std::string, Record>> readAll(const util::Context& ctx, const sn::Client& client,
                                                     const std::map<std::string, std::set<std::string>>& ids,
                                                     const std::vector<std::string>& fields = {}) {
  std::map<std::string, Record> out;
  for (const auto& [table, set] : ids) {
    auto rows = sn::ReadRecordsCtx(ctx, client, table, std::vector<std::string>(set.begin(), set.end()), fields);
    if (!rows) return std::nullopt;
    out.merge(*rows);
  }
  return out;
}

// The preconditions of the plan's calls, checked in one read per table.
util::Status checkPreconditions(const util::Context& ctx, const sn::Client& client, const Plan& plan) {
  std::map<std::string, std::set<std::string>> ids;
  for (const auto& c : plan.calls) {
    if (c.precondition != Precondition::None) ids[c.table].insert(c.sysID);
  }
  if (ids.empty()) return {};
  std::map<std::string, Record> now;
  for (const auto& [table, set] : ids) {
    std::vector<std::string> fields = sn::kStampFields;
    if (const std::string owner = OwnerField(table); !owner.empty()) fields.push_back(owner);
    auto rows = sn::ReadRecordsCtx(ctx, client, table, std::vector<std::string>(set.begin(), set.end()), fields);
    if (!rows) return rows.error().Wrap("reading the records about to be written");
    now.merge(*rows);
  }
  std::vector<std::string> problems;
  for (const auto& c : plan.calls) {
    auto it = now.find(c.sysID);
    if (c.precondition == Precondition::Free && it != now.end()) {
      problems.push_back(named(c) + ": a record already has this sys_id, so it cannot be inserted under it");
    } else if (c.precondition == Precondition::Unchanged) {
      const std::string owner = OwnerField(c.table);
      if (it == now.end()) {
        problems.push_back(named(c) + " is no longer on the instance");
      } else if (const std::string ownerID = owner.empty() ? "" : fieldOf(it->second, owner.c_str());
                 !ownerID.empty() && !plan.flowSysID.empty() && ownerID != plan.flowSysID) {
        // A published version's copy of a record is never written, whatever the plan was made from.
        problems.push_back(named(c) + " belongs to " + ownerID + ", a published version of the flow, not to the flow");
      } else if (const std::string count = fieldOf(it->second, "sys_mod_count");
                 !c.seenModCount.empty() && count != c.seenModCount) {
        std::string when = fieldOf(it->second, "sys_updated_on");
        const std::string by = fieldOf(it->second, "sys_updated_by");
        problems.push_back(named(c) + " was changed" + (when.empty() ? "" : " on " + when) +
                           (by.empty() ? "" : " by " + by) + " since the plan was checked");
      }
    }
  }
  if (problems.empty()) return {};
  std::string msg = "the flow changed on the instance just before the writes; nothing was written:";
  for (const auto& p : problems) msg += "\n  - " + p;
  return util::Error(msg, util::ErrorKind::Conflict);
}

// The write that takes a call back: an insert is deleted, a change is
// changed back, a deleted record is inserted again under its sys_id.
sn::TableWrite undoOf(const Call& c) {
  switch (c.method) {
    case Method::Post: return {sn::WriteMethod::Delete, c.table, c.sysID, ""};
    case Method::Patch: return {sn::WriteMethod::Update, c.table, c.sysID, FieldsBody(c.undoFields)};
    case Method::Delete: return {sn::WriteMethod::Insert, c.table, c.sysID, FieldsBody(c.undoFields)};
  }
  return {sn::WriteMethod::Delete, c.table, c.sysID, ""};
}

bool holds(const Record& rec, const std::vector<Field>& fields) {
  for (const auto& f : fields) {
    if (fieldOf(rec, f.name.c_str()) != f.value) return false;
  }
  return true;
}

// Whether the record is as it was before the run: `rec` is what reading it
// back found (none when the instance has no such record).
bool asBefore(const Call& c, const Record* rec) {
  switch (c.method) {
    case Method::Post: return rec == nullptr;
    case Method::Patch: return rec != nullptr && holds(*rec, c.undoFields);
    case Method::Delete: return rec != nullptr;
  }
  return false;
}

// Whether a write that got no answer landed as this run sent it. A record
// under an inserted sys_id is this run's: the sys_id was minted here or
// checked free, and an insert the instance refused is never in doubt.
bool landed(const Call& c, const Record* rec) {
  switch (c.method) {
    case Method::Post: return rec != nullptr;
    case Method::Patch: return rec != nullptr && holds(*rec, c.fields);
    case Method::Delete: return rec == nullptr;
  }
  return false;
}

class Undo {
 public:
  Undo(const sn::Client& client, const Plan& plan, const ApplyOptions& options, ApplyOutcome& out)
      : client_(client), plan_(plan), options_(options), ctx_(options.stopUndo), out_(out) {}

  // Takes back every write that may have happened, newest first, then reads
  // the records back. Once an undo write gets no answer at all, the instance
  // is taken to be out of reach: the undo writes left are not tried (each
  // could wait out the whole timeout) but listed.
  void Run(const std::vector<Sent>& sent) {
    std::vector<const Sent*> ours;
    for (auto it = sent.rbegin(); it != sent.rend(); ++it) {
      if (it->answer != Answer::Refused) ours.push_back(&*it);
    }
    if (options_.undoing) options_.undoing(ours.size());
    const auto afterUs = stampsOfChanged(ours);
    bool reachable = true;
    for (const Sent* s : ours) {
      const Call& c = plan_.calls[s->call];
      if (ctx_.Done()) {
        leave(c, LeftState::UndoStopped);
        continue;
      }
      if (!reachable) {
        leave(c, LeftState::AsWritten);
        continue;
      }
      if (s->answer == Answer::InDoubt) {
        doubtful_.push_back(&c);
        reachable = takeBackInDoubt(c);
        continue;
      }
      if (c.method == Method::Patch && afterUs) {
        // Someone who changed the record after this run keeps the change.
        auto it = afterUs->find(c.sysID);
        const std::string ours = fieldOf(s->reply, "sys_mod_count");
        if (it != afterUs->end() && !ours.empty() && fieldOf(it->second, "sys_mod_count") != ours) {
          leave(c, LeftState::ChangedByOthers);
          continue;
        }
      }
      reachable = takeBack(c);
    }
    readBack(ours);
    for (const Call* c : doubtful_) {
      if (!left_.count(c->sysID) && !settled_.count(c->sysID))
        out_.inDoubt.push_back({c->table, c->sysID, c->method, LeftState::Unknown});
    }
  }

 private:
  // The change counts of the records this run changed, as they are now.
  std::optional<std::map<std::string, Record>> stampsOfChanged(const std::vector<const Sent*>& ours) {
    std::map<std::string, std::set<std::string>> ids;
    for (const Sent* s : ours) {
      const Call& c = plan_.calls[s->call];
      if (c.method == Method::Patch && s->answer == Answer::Acknowledged) ids[c.table].insert(c.sysID);
    }
    if (ids.empty()) return std::nullopt;
    return readAll(ctx_, client_, ids, sn::kStampFields);
  }

  void leave(const Call& c, LeftState state) {
    left_.insert(c.sysID);
    out_.leftBehind.push_back({c.table, c.sysID, c.method, state});
  }

  // Sends the undo write; false when it got no answer.
  bool takeBack(const Call& c) {
    auto st = sn::WriteRecordCtx(ctx_.WithTimeout(options_.writeTimeout), client_, undoOf(c));
    if (st || alreadyUndone(c, st.error())) {
      ++out_.undone;
      return true;
    }
    leave(c, LeftState::AsWritten);
    return answerOf(st.error()) != Answer::InDoubt || st.error().Is(util::ErrorKind::Api);
  }

  // Whether the record is as the undo wants it after the undo's write
  // failed: a deleted insert answers 404; a delete the instance never carried
  // out leaves the record in place, so inserting it again is refused.
  bool alreadyUndone(const Call& c, const util::Error& e) {
    if (c.method == Method::Post) return e.Is(util::ErrorKind::NotFound);
    if (c.method != Method::Delete || !e.Is(util::ErrorKind::Api)) return false;
    auto still = sn::ReadRecordsCtx(ctx_, client_, c.table, {c.sysID});
    return still && still->count(c.sysID) != 0;
  }

  // A write without an answer is read first, and taken back only when it
  // landed as this run sent it.
  bool takeBackInDoubt(const Call& c) {
    auto rows = sn::ReadRecordsCtx(ctx_, client_, c.table, {c.sysID});
    if (!rows) {
      leave(c, LeftState::Unknown);
      return answerOf(rows.error()) != Answer::InDoubt;
    }
    const Record* rec = rows->count(c.sysID) ? &rows->at(c.sysID) : nullptr;
    if (landed(c, rec)) {
      settled_.insert(c.sysID);
      return takeBack(c);
    }
    if (!asBefore(c, rec)) leave(c, LeftState::ChangedByOthers);
    // Not there yet: the read back after the wait shows whether it came.
    return true;
  }

  // Reads back every record the undo went over and lists those not as they
  // were. A write without an answer may land late, so these are given time
  // first, and one that landed meanwhile is taken back once more.
  void readBack(const std::vector<const Sent*>& ours) {
    std::map<std::string, std::set<std::string>> ids;
    bool doubt = false;
    for (const Sent* s : ours) {
      const Call& c = plan_.calls[s->call];
      if (left_.count(c.sysID)) continue;
      ids[c.table].insert(c.sysID);
      doubt = doubt || s->answer == Answer::InDoubt;
    }
    if (ids.empty()) {
      out_.readBack = out_.leftBehind.empty() ? ReadBack::AsBefore : ReadBack::Failed;
      return;
    }
    if (doubt && options_.settle.count() > 0 && !ctx_.Done()) {
      const auto until = std::chrono::steady_clock::now() + options_.settle;
      while (!ctx_.Done() && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
      }
    }
    auto now = readAll(ctx_, client_, ids);
    if (!now) {
      out_.readBack = ReadBack::Failed;
      for (const Sent* s : ours) {
        const Call& c = plan_.calls[s->call];
        if (!left_.count(c.sysID)) leave(c, LeftState::Unknown);
      }
      return;
    }
    for (const Sent* s : ours) {
      const Call& c = plan_.calls[s->call];
      if (left_.count(c.sysID)) continue;
      const Record* rec = now->count(c.sysID) ? &now->at(c.sysID) : nullptr;
      if (asBefore(c, rec)) continue;
      if (s->answer == Answer::InDoubt && landed(c, rec) && !ctx_.Done()) {
        // It landed after the undo went past it.
        settled_.insert(c.sysID);
        if (takeBack(c)) {
          auto again = sn::ReadRecordsCtx(ctx_, client_, c.table, {c.sysID});
          const Record* r = again && again->count(c.sysID) ? &again->at(c.sysID) : nullptr;
          if (again && asBefore(c, r)) continue;
          if (!left_.count(c.sysID)) leave(c, again ? LeftState::AsWritten : LeftState::Unknown);
        }
        continue;
      }
      leave(c, landed(c, rec) ? LeftState::AsWritten : LeftState::ChangedByOthers);
    }
    out_.readBack = out_.leftBehind.empty() ? ReadBack::AsBefore : ReadBack::Failed;
  }

  const sn::Client& client_;
  const Plan& plan_;
  const ApplyOptions& options_;
  util::Context ctx_;
  ApplyOutcome& out_;
  std::set<std::string> left_;
  std::vector<const Call*> doubtful_;
  std::set<std::string> settled_;  // writes without an answer that landed and were taken back
};

}  // namespace

const char* LeftStateText(LeftState s) {
  switch (s) {
    case LeftState::AsWritten: return "left as this run wrote it";
    case LeftState::ChangedByOthers: return "changed by someone else; left as it is";
    case LeftState::NotOurs: return "a record under this sys_id is not what this run sent; left as it is";
    case LeftState::Unknown: return "could not be read back: check it";
    case LeftState::UndoStopped: return "not taken back: the undo was stopped";
  }
  return "left as this run wrote it";
}

std::string UndoReport(const ApplyOutcome& o) {
  std::string msg;
  if (o.nothingLeft()) {
    msg =
        "Nothing was left changed: every write of this run was taken back, and reading the records back showed "
        "each as it was before the run.";
  } else {
    msg = "The flow is not as it was: " + std::to_string(o.leftBehind.size()) + " records were not taken back:";
    for (const auto& r : o.leftBehind) {
      msg += "\n  " + r.table + " " + r.sysID + " (" + MethodName(r.method) + "): " + LeftStateText(r.state);
    }
  }
  if (o.leftBehind.empty() && !o.inDoubt.empty()) {
    msg =
        "Every write of this run was taken back, and reading the records back showed each as it was before the "
        "run.";
  }
  if (!o.inDoubt.empty()) {
    msg += "\n" + std::to_string(o.inDoubt.size()) +
           " writes got no answer and were not there when read back, but one the instance is still working on can "
           "land later; check these records:";
    for (const auto& r : o.inDoubt) msg += "\n  " + r.table + " " + r.sysID + " (" + MethodName(r.method) + ")";
  }
  return msg;
}

std::string InsertBody(const Call& call) { return FieldsBody(call.fields); }

std::string FieldsBody(const std::vector<Field>& fields) {
  std::string body;
  util::JsonWriter w(body);
  w.BeginObject();
  for (const auto& f : fields) {
    w.Key(f.name);
    w.String(f.value);
  }
  w.EndObject();
  w.Flush();
  return body;
}

ApplyOutcome ApplyPlanCtx(const util::Context& ctx, const sn::Client& client, const Plan& plan,
                          const ApplyOptions& options) {
  ApplyOutcome out;
  if (auto st = checkPreconditions(ctx, client, plan); !st) {
    out.error = st.error();
    out.readBack = ReadBack::AsBefore;  // nothing was sent
    return out;
  }
  std::map<int, std::vector<size_t>> byDepth;
  for (size_t i = 0; i < plan.calls.size(); ++i) byDepth[plan.calls[i].depth].push_back(i);
  Run run;
  for (const auto& [depth, indexes] : byDepth) {
    runGroup(ctx, client, plan, indexes, options.concurrency, run, options);
    if (run.failure || ctx.Done()) break;
  }
  // An interrupt during the run undoes it, even when the last writes answered.
  if (!run.failure && ctx.Err()) run.failure = ctx.Err()->Wrap("interrupted");
  out.written = run.acknowledged;
  if (!run.failure) return out;
  out.error = run.failure;
  Undo(client, plan, options, out).Run(run.sent);
  return out;
}

}  // namespace apply
