#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "util/error.h"

namespace update {

// Receives the final answer's body piece by piece, with that answer's status.
// Returning false stops the transfer without counting as a failure.
using BodyReader = std::function<bool(long status, std::string_view piece)>;

// The outcome of one GET.
struct GetOutcome {
  // The final answer's status (after redirects); 0 when no answer arrived.
  long status = 0;
  // Why the transfer failed: before an answer arrived when `status` is 0,
  // else while its body was read.
  std::optional<util::Error> failure;
};

// One GET over http or https: no authentication, proxies from the
// environment, up to 10 redirects, `timeout` for the whole request including
// its body.
GetOutcome HttpGet(const std::string& url, std::chrono::milliseconds timeout, const BodyReader& onBody);

// A GET whose body is kept in memory.
struct TextAnswer {
  long status = 0;
  std::string body;                       // at most the asked number of bytes
  std::optional<util::Error> bodyFailure;  // reading the body broke off
};

// Reads at most `maxBody` bytes of a 200 answer's body and ignores the rest;
// other answers' bodies are not read. Fails when no answer arrived.
util::Result<TextAnswer> GetText(const std::string& url, std::chrono::milliseconds timeout, size_t maxBody);

// Fails when `url` is not an absolute http or https address.
util::Status CheckURL(const std::string& url);

}  // namespace update
