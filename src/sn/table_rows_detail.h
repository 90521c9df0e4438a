#pragma once

// The table answer reader without its simdjson fast path, reachable for tests
// and fuzz targets, which hold the two to the same rows and errors.

#include <string_view>

#include "sn/table_rows.h"

namespace sn::detail {

// Reads the answer with nlohmann-json's event parser; the reader of every
// answer simdjson does not take and the source of every error message.
util::Status decodeTableRowsSax(std::string_view body, RowSink& sink);

}  // namespace sn::detail
