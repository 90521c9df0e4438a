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

struct ApplyOptions {
  size_t concurrency = kApplyConcurrency;
  // Called on the calling thread as writes answer: (answered, total).
  std::function<void(size_t, size_t)> progress;
};

// A record a failed run could not take back, and what the run did to it.
struct LeftBehind {
  std::string table, sysID;
  Method method = Method::Post;
};

struct ApplyOutcome {
  std::optional<util::Error> error;  // the first failure, or the interrupt; none on success
  size_t written = 0;                // writes the instance acknowledged
  size_t undone = 0;                 // writes taken back after a failure
  std::vector<LeftBehind> leftBehind;
  bool ok() const { return !error; }
};

// Sends a plan's calls: by depth (the flow record before the records that
// name it), and within a depth up to `concurrency` at once. Every call sent
// is remembered before it is sent. On the first failure, or once `ctx` is
// cancelled, no further call starts; the writes in flight are let finish
// (each is bounded by the request timeout), and then every call sent is
// taken back, newest first: an inserted record is deleted (a 404 counts as
// deleted), a changed record gets its old values back (`undoFields`), a
// deleted one is inserted again under its sys_id. Records the undo cannot
// put back are listed in the outcome. Nothing the plan does not name is
// touched.
ApplyOutcome ApplyPlanCtx(const util::Context& ctx, const sn::Client& client, const Plan& plan,
                          const ApplyOptions& options = {});

// The JSON body of an insert: the call's fields as one object of strings.
std::string InsertBody(const Call& call);
std::string FieldsBody(const std::vector<Field>& fields);

}  // namespace apply
