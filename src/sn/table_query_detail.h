#pragma once

// The Table API URL on its own, reachable for tests.

#include <string>

#include "sn/table_query.h"

namespace sn::detail {

// The Table API URL for `table` with `params` added to the fixed ones, encoded sorted by name.
util::Result<std::string> buildTableURL(const std::string& baseURL, const std::string& table,
                                        const QueryParams& params);

}  // namespace sn::detail
