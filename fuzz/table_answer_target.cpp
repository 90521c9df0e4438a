#include <string_view>

#include "fuzz/check.h"
#include "fuzz/targets.h"
#include "sn/records.h"
#include "sn/table_query.h"
#include "sn/table_rows.h"

namespace fuzz {

namespace {
template <class T>
void decode(std::string_view body) {
  auto rows = sn::DecodeTableResponse<T>(body);
  if (rows) {
    FUZZ_CHECK(rows->size() <= sn::kMaxTableRows, "row cap");
  } else {
    // Messages quote at most a cut of the body.
    FUZZ_CHECK(rows.error().message().size() <= 1024, "short error");
  }
}
}  // namespace

int TableAnswer(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string_view body(reinterpret_cast<const char*>(data) + 1, size - 1);
  switch (data[0] % 13) {
    case 0: decode<sn::SNFlow>(body); break;
    case 1: decode<sn::SNFlowSnapshot>(body); break;
    case 2: decode<sn::SNTriggerInstance>(body); break;
    case 3: decode<sn::SNActionInstance>(body); break;
    case 4: decode<sn::SNSubFlowInstance>(body); break;
    case 5: decode<sn::SNFlowLogic>(body); break;
    case 6: decode<sn::SNFlowLogicDefinition>(body); break;
    case 7: decode<sn::SNActionTypeDefinition>(body); break;
    case 8: decode<sn::SNActionInput>(body); break;
    case 9: decode<sn::SNActionOutput>(body); break;
    case 10: decode<sn::SNFlowInput>(body); break;
    case 11: decode<sn::SNFlowOutput>(body); break;
    default: decode<sn::SNFlowVariable>(body); break;
  }
  return 0;
}

}  // namespace fuzz
