#pragma once

#include <string>
#include <vector>

#include "sn/client.h"
#include "util/context.h"
#include "util/error.h"

namespace sn {

// Rows read per page when listing names.
constexpr const char* kNameListPage = "1000";

// The names of the records of `table` that the encoded query `query` selects
// (every record when it is empty), read a page at a time; a record without a
// name is left out. `T` is the table's record type (SNActionTypeDefinition,
// SNFlowLogicDefinition, SNFlow).
template <class T>
util::Result<std::vector<std::string>> ListNames(const util::Context& ctx, const Client& client,
                                                 const std::string& table, const std::string& query);

}  // namespace sn
