#pragma once

#include <string>
#include <vector>

#include "sn/fetch_pipeline.h"

namespace datagen {

// Base64 of gzip of `text`, as instances store step values; split into
// `members` gzip members when more than one.
std::string CompressBase64Gzip(const std::string& text, int members = 1);

// A large generated flow: about 2,000 × scale steps in nested blocks,
// 20,000 × scale pills and 10,000 × scale values with pill references, the
// values stored compressed.
sn::FlowData GenerateLargeFlow(int scale);

}  // namespace datagen

namespace datagen {

// The Table API answers an instance sends for GenerateLargeFlow(scale), as
// they arrive with display values on: every column of a record as
// {"display_value", "value"}, steps in pages of 500 rows.
struct LargeFlowBodies {
  std::string Flow;  // the flow row, its label cache included
  std::vector<std::string> ActionPages;
  std::vector<std::string> LogicPages;
  size_t Bytes() const;
};
LargeFlowBodies GenerateLargeFlowBodies(int scale);

}  // namespace datagen
