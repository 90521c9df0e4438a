#pragma once

#include <map>
#include <string>
#include <vector>

#include "sn/client.h"
#include "util/context.h"
#include "util/error.h"

namespace sn {

// A record's fields as the instance stores them: values, not display values,
// and references as plain sys_ids.
using RawRecord = std::map<std::string, std::string>;

// Records are asked for this many at a time.
constexpr size_t kRecordsPerRead = 100;

// The records of `table` with these sys_ids, keyed by sys_id; one the
// instance does not have is left out. Writes read what they are about to
// change with it, so that they can put it back. With `fields`, only those
// (and sys_id) are asked for.
util::Result<std::map<std::string, RawRecord>> ReadRecordsCtx(const util::Context& ctx, const Client& client,
                                                              const std::string& table,
                                                              const std::vector<std::string>& sysIDs,
                                                              const std::vector<std::string>& fields = {});

// The fields that say when, how often and by whom a record last changed.
inline const std::vector<std::string> kStampFields = {"sys_updated_on", "sys_mod_count", "sys_updated_by"};

// The records of `table` an encoded query selects, at most `limit` of them,
// keyed by sys_id, read as ReadRecordsCtx reads them (with `fields`, only
// those and sys_id).
util::Result<std::map<std::string, RawRecord>> ReadWhereCtx(const util::Context& ctx, const Client& client,
                                                            const std::string& table, const std::string& encodedQuery,
                                                            size_t limit = kRecordsPerRead,
                                                            const std::vector<std::string>& fields = {});

}  // namespace sn
