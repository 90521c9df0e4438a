#pragma once

#include <map>
#include <string>
#include <vector>

#include "sn/api_request.h"
#include "sn/client.h"
#include "sn/records.h"
#include "util/context.h"

namespace sn {

using QueryParams = std::map<std::string, std::string>;

// Reads the rows of `table` matching `params` ("sysparm_query", "sysparm_limit")
// with display values on; retries an answer of 429 after 2, 4 and 6 seconds.
template <class T>
util::Result<std::vector<T>> query(const util::Context& ctx, const Client& client, const std::string& table,
                                   const QueryParams& params);

// Pages a limited query reads at most; an instance that keeps answering full
// pages (one that ignores the offset, say) cannot keep the reader going forever.
constexpr int kMaxPages = 100;

// Every row of a query with a "sysparm_limit": the first request is exactly
// `query`'s; while a page comes back full, the next one is read with
// "sysparm_offset". A query without a limit is one request. Any failing page
// fails the whole read, as does a reply still full after kMaxPages pages.
template <class T>
util::Result<std::vector<T>> queryAllPages(const util::Context& ctx, const Client& client, const std::string& table,
                                           const QueryParams& params);

// Decodes a Table API answer body into rows of T.
template <class T>
util::Result<std::vector<T>> DecodeTableResponse(std::string_view body);

}  // namespace sn
