/*
 * Decodes a table answer twice, through sn::DecodeTableResponse and through the SAX reader filling
 * SaxRows, and requires the same outcome, rows and error message. The first input byte picks the
 * record type and the rest is the body.
 */
#include <string_view>
#include <vector>

#include "fuzz/check.h"
#include "fuzz/targets.h"
#include "sn/records.h"
#include "sn/table_query.h"
#include "sn/table_rows.h"
#include "sn/table_rows_detail.h"

namespace fuzz {

namespace {
// The rows of the reader without its simdjson fast path.
template <class T>
struct SaxRows : sn::RowSink {
  // Field hands out pointers into the last element, so a pointer must not be kept past the next
  // BeginRow, which may reallocate the vector.
  std::vector<T> rows;
  void Reset() override { rows.clear(); }
  void BeginRow() override { rows.emplace_back(); }
  // BeginRow must have run first, as rows.back() needs a row. A name that T::Fields() does not
  // list gets nullptr.
  sn::DisplayValue* Field(std::string_view name) override {
    for (const auto& f : T::Fields()) {
      if (name == f.json) return &(rows.back().*(f.member));
    }
    return nullptr;
  }
};

// Rows are compared in order, and only through the members T::Fields() lists, in both their value
// and display value.
template <class T>
bool sameRows(const std::vector<T>& a, const std::vector<T>& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    for (const auto& f : T::Fields()) {
      const sn::DisplayValue& x = a[i].*(f.member);
      const sn::DisplayValue& y = b[i].*(f.member);
      if (x.Value != y.Value || x.DisplayValue != y.DisplayValue) return false;
    }
  }
  return true;
}

template <class T>
void decode(std::string_view body) {
  auto rows = sn::DecodeTableResponse<T>(body);
  SaxRows<T> sax;
  const auto saxStatus = sn::detail::decodeTableRowsSax(body, sax);
  // Once the outcomes agree, the success of rows also tells which side of saxStatus and sax.rows
  // may be read.
  FUZZ_CHECK(rows.ok() == saxStatus.ok(), "same outcome with and without the fast path");
  if (rows) {
    FUZZ_CHECK(rows->size() <= sn::kMaxTableRows, "row cap");
    FUZZ_CHECK(sameRows(*rows, sax.rows), "same rows with and without the fast path");
  } else {
    // Messages quote at most a cut of the body.
    FUZZ_CHECK(rows.error().message().size() <= 1024, "short error");
    FUZZ_CHECK(rows.error().message() == saxStatus.error().message(), "same error with and without the fast path");
  }
}
}  // namespace

int TableAnswer(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string_view body(reinterpret_cast<const char*>(data) + 1, size - 1);
  // The remainder spreads all byte values over the 13 types: 13 gives 0 and decodes SNFlow, 25
  // gives 12 and falls to the default.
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
