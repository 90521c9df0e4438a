#pragma once

#include <string_view>

#include "sn/display_value.h"
#include "util/error.h"

namespace sn {

// A Table API answer may list at most this many rows. Every row becomes a
// record of up to 29 fields whatever its size, so a body of tiny rows ("{},")
// would otherwise cost far more memory than its bytes.
constexpr size_t kMaxTableRows = 100000;

// Receives the rows of a Table API answer as they are read.
class RowSink {
 public:
  virtual ~RowSink() = default;
  // Forgets the rows so far (a later "result" member replaces an earlier one).
  virtual void Reset() = 0;
  virtual void BeginRow() = 0;
  // The field of the current row for the member `name`, or nullptr to skip it.
  virtual DisplayValue* Field(std::string_view name) = 0;
};

// Reads a Table API answer ({"result": [rows]}) straight into `sink`, without
// building a document: members that no record lists cost nothing.
util::Status DecodeTableRows(std::string_view body, RowSink& sink);

}  // namespace sn
