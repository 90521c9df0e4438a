#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "net/http_transport.h"
#include "update/settings.h"
#include "util/context.h"
#include "util/error.h"

namespace update {

// One GET to the update service through the program's HTTP transport: no
// authentication, the CA trust of `settings`, `timeout` for the whole request
// including its body, at most `maxBody` bytes of body, and an end as soon as
// `ctx` is done. With `onBody`, the final answer's body goes there piece by
// piece (returning false stops it) instead of into the answer.
util::Result<net::HttpResponse> Get(const Settings& settings, const util::Context& ctx, const std::string& url,
                                    std::chrono::milliseconds timeout, size_t maxBody,
                                    std::function<bool(long status, std::string_view piece)> onBody = {});

}  // namespace update
