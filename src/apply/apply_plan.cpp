#include "apply/apply_plan.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <thread>

#include "sn/table_read.h"
#include "sn/table_write.h"
#include "util/json_writer.h"

namespace apply {

namespace {

// How often the waiting thread reports progress while writes run.
constexpr auto kProgressTick = std::chrono::milliseconds(50);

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

// The state the writers of one run share.
struct Run {
  std::mutex mu;
  std::condition_variable changed;
  std::vector<size_t> sent;  // call indexes, in the order they were sent
  std::optional<util::Error> failure;
  size_t answered = 0;
  size_t acknowledged = 0;
  size_t running = 0;
};

// Runs the calls `indexes` with up to `workers` threads; stops starting new
// ones once a call failed or `stop` is done.
void runGroup(const util::Context& stop, const sn::Client& client, const Plan& plan, const std::vector<size_t>& indexes,
              size_t workers, Run& run, const ApplyOptions& options) {
  // Writes are not aborted by an interrupt: one in flight may land anyway,
  // so it is let answer before the undo starts.
  const util::Context writes = util::Context::Background();
  std::atomic<size_t> next{0};
  auto worker = [&] {
    while (true) {
      size_t i;
      {
        std::lock_guard<std::mutex> lock(run.mu);
        if (run.failure || stop.Done()) return;
        const size_t k = next++;
        if (k >= indexes.size()) return;
        i = indexes[k];
        run.sent.push_back(i);
        ++run.running;
      }
      auto st = sn::WriteRecordCtx(writes, client, writeOf(plan.calls[i]));
      {
        std::lock_guard<std::mutex> lock(run.mu);
        --run.running;
        ++run.answered;
        if (st) ++run.acknowledged;
        if (!st && !run.failure) {
          const Call& c = plan.calls[i];
          run.failure = st.error().Wrap(std::string(MethodName(c.method)) + " " + c.table + " " + c.sysID);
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

// Whether a failed request never got an answer (no connection, a timeout),
// as against an answer that refused it.
bool unanswered(const util::Error& e) {
  return !(e.Is(util::ErrorKind::Api) || e.Is(util::ErrorKind::Unauthorized) || e.Is(util::ErrorKind::NotFound));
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

// Whether the record is as the undo wants it after the undo's write failed:
// a deleted insert answers 404; a delete the instance never carried out
// leaves the record in place, so inserting it again is refused.
bool alreadyUndone(const util::Context& ctx, const sn::Client& client, const Call& c, const util::Error& e) {
  if (c.method == Method::Post) return e.Is(util::ErrorKind::NotFound);
  if (c.method != Method::Delete || !e.Is(util::ErrorKind::Api)) return false;
  auto still = sn::ReadRecordsCtx(ctx, client, c.table, {c.sysID});
  return still && still->count(c.sysID) != 0;
}

// Takes back every call sent, newest first. Once an undo write gets no
// answer at all, the instance is taken to be out of reach: the undo writes
// left are not tried (each could wait out the whole request timeout) but
// listed.
void undo(const sn::Client& client, const Plan& plan, const Run& run, ApplyOutcome& out) {
  const util::Context ctx = util::Context::Background();
  bool reachable = true;
  for (auto it = run.sent.rbegin(); it != run.sent.rend(); ++it) {
    const Call& c = plan.calls[*it];
    if (!reachable) {
      out.leftBehind.push_back({c.table, c.sysID, c.method});
      continue;
    }
    auto st = sn::WriteRecordCtx(ctx, client, undoOf(c));
    if (st || alreadyUndone(ctx, client, c, st.error())) {
      ++out.undone;
      continue;
    }
    out.leftBehind.push_back({c.table, c.sysID, c.method});
    reachable = !unanswered(st.error());
  }
}

}  // namespace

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
  std::map<int, std::vector<size_t>> byDepth;
  for (size_t i = 0; i < plan.calls.size(); ++i) byDepth[plan.calls[i].depth].push_back(i);
  Run run;
  ApplyOutcome out;
  for (const auto& [depth, indexes] : byDepth) {
    runGroup(ctx, client, plan, indexes, options.concurrency, run, options);
    if (run.failure || ctx.Done()) break;
  }
  // An interrupt during the run undoes it, even when the last writes answered.
  if (!run.failure && ctx.Err()) run.failure = ctx.Err()->Wrap("interrupted");
  out.written = run.acknowledged;
  if (!run.failure) return out;
  out.error = run.failure;
  undo(client, plan, run, out);
  return out;
}

}  // namespace apply
