#pragma once

#include <initializer_list>
#include <string>

#include "sn/client.h"
#include "util/context.h"
#include "util/error.h"

namespace sn {

// Bodies of failed Table API and processflow answers are quoted up to this many bytes.
constexpr size_t kAPIErrorBodyLimit = 500;

// A table name as the Table API has them: lower-case letters, digits and
// "_". Table names and sys_ids go into addresses as they are, so both are
// checked first.
bool IsTableName(const std::string& s);

// One request to the instance's REST APIs (the Table API, processflow).
struct ApiRequest {
  std::string method = "GET";
  std::string url;
  std::string body;  // sent as JSON when not empty
  // Names the API in the messages of a failure to send or read
  // ("processflow" gives "processflow HTTP request: ..."); empty for the Table API.
  std::string api;
};

// Sends a request with the client's authentication, "Accept:
// application/json" and the request timeout, and maps its answer, as every
// caller of the instance's APIs does: a status among `ok` gives the body;
// 401 the authentication error; 404 the not-found error; any other an API
// error with the body cut to kAPIErrorBodyLimit bytes. Not retried: callers
// that may be rate-limited wrap it in RetryRateLimited.
util::Result<std::string> SendApiRequest(const util::Context& ctx, const Client& client, const ApiRequest& request,
                                         std::initializer_list<long> ok = {200});

}  // namespace sn
