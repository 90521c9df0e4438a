/*
 * Reads the names of a table's records through queryAllPages, for the record types instantiated at
 * the end.
 */
#include "sn/name_list.h"

#include "sn/records.h"
#include "sn/table_query.h"

namespace sn {

template <class T>
util::Result<std::vector<std::string>> ListNames(const util::Context& ctx, const Client& client,
                                                 const std::string& table, const std::string& query) {
  QueryParams params{{"sysparm_fields", "sys_id,name"}, {"sysparm_limit", kNameListPage}};
  // Left out when empty, so that no condition is sent and all records are selected.
  if (!query.empty()) params["sysparm_query"] = query;
  auto rows = queryAllPages<T>(ctx, client, table, params);
  if (!rows) return rows.error();
  std::vector<std::string> names;
  // Names keep the order they were read in, and duplicates stay.
  for (const auto& r : *rows) {
    if (!r.Name.Value.empty()) names.push_back(r.Name.Value);
  }
  return names;
}

// The template body is visible in this source file only, so each record type used elsewhere needs
// an explicit instantiation here; a new type without one fails at link time.
template util::Result<std::vector<std::string>> ListNames<SNActionTypeDefinition>(const util::Context&, const Client&,
                                                                                  const std::string&,
                                                                                  const std::string&);
template util::Result<std::vector<std::string>> ListNames<SNFlowLogicDefinition>(const util::Context&, const Client&,
                                                                                 const std::string&,
                                                                                 const std::string&);
template util::Result<std::vector<std::string>> ListNames<SNFlow>(const util::Context&, const Client&,
                                                                  const std::string&, const std::string&);

}  // namespace sn
