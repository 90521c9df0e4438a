#pragma once

#include <map>
#include <string>

#include "sn/api_request.h"
#include "sn/client.h"
#include "util/context.h"
#include "util/error.h"

namespace sn {

// The Table API's writes to one record.
enum class WriteMethod { Insert, Update, Delete };  // POST, PATCH, DELETE

struct TableWrite {
  WriteMethod method = WriteMethod::Insert;
  std::string table;
  std::string sysID;  // the record's; an insert sends it in the body too
  std::string body;   // a JSON object of fields; empty for a delete
};

// Sends one write and waits for its answer. Success is 200 or 201 (204 for a
// delete). 401 gives the authentication error, 404 the not-found error, any
// other status an API error with the body cut to 500 bytes. A rate-limited
// write (429), which the instance did not carry out, is sent again after 2, 4
// and 6 seconds, like a query.
util::Status WriteRecordCtx(const util::Context& ctx, const Client& client, const TableWrite& write);

// The same, giving the record as the answer shows it after the write (its
// fields as text, with its new sys_mod_count); empty for a delete, and for an
// answer without a record.
util::Result<std::map<std::string, std::string>> WriteRecordAnswerCtx(const util::Context& ctx, const Client& client,
                                                                      const TableWrite& write);

}  // namespace sn
