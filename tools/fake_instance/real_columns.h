#pragma once

// The columns real instances have, per table of a flow, as update-set exports
// (2020 to 2024, which write every column of a record, empty ones too) and
// the records of a 2025 application show them. The fake's strict mode keeps
// only these fields of a write, as an instance's Table API does: a field that
// is not a column is dropped without an error.

#include <set>
#include <string>

namespace fake {

// The columns of `table`; null for a table these facts do not cover, whose
// writes keep every field.
const std::set<std::string>* RealColumns(const std::string& table);

// The name (element) of a platform input record that real value records
// point at, by sys_id: the inputs of the trigger definitions "Created" and
// "Created or Updated" ("table", "condition", "run_trigger"), the same in
// every export; empty for another.
std::string RealInputElement(const std::string& sysID);

}  // namespace fake
