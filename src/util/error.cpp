/*
 * Builds API errors, wrapped errors and the two fixed errors that are recognised by kind.
 */
#include "util/error.h"

namespace util {

Error Error::Api(int status, std::string body) {
  Error e("ServiceNow API error " + std::to_string(status) + ": " + body, ErrorKind::Api);
  e.apiStatus_ = status;
  e.apiBody_ = std::move(body);
  return e;
}

Error Error::Wrap(std::string_view context) const {
  // Copying the whole error first carries over kind, status and body; only the message is
  // replaced.
  Error e = *this;
  e.message_ = std::string(context) + ": " + message_;
  return e;
}

Error ErrUnauthorized() { return Error("authentication failed (401)", ErrorKind::Unauthorized); }
Error ErrNotFound() { return Error("not found (404)", ErrorKind::NotFound); }

}  // namespace util
