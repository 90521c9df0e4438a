#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace util {

// The kind of the root cause of an error. Wrapping keeps it, so callers can
// recognise a 401, a 404, an API status or a cancellation however deep it sits.
enum class ErrorKind {
  Generic,
  Unauthorized,      // the fixed "authentication failed (401)" error
  NotFound,          // the fixed "not found (404)" error
  Api,               // an unexpected HTTP status; see apiStatus()/apiBody()
  Cancelled,         // the command's context was cancelled
  DeadlineExceeded,  // a context deadline passed
  Conflict,          // the instance changed since the document was made from it
};

// An error value: a message chain ("outer: inner: root") and the root's kind.
class Error {
 public:
  explicit Error(std::string message, ErrorKind kind = ErrorKind::Generic)
      : message_(std::move(message)), kind_(kind) {}

  // An unexpected HTTP answer: "ServiceNow API error %d: %s".
  static Error Api(int status, std::string body);

  // Returns "context: message", keeping kind and API details of this error.
  Error Wrap(std::string_view context) const;

  const std::string& message() const { return message_; }
  ErrorKind kind() const { return kind_; }
  bool Is(ErrorKind kind) const { return kind_ == kind; }
  int apiStatus() const { return apiStatus_; }
  const std::string& apiBody() const { return apiBody_; }

 private:
  std::string message_;
  ErrorKind kind_;
  int apiStatus_ = 0;
  std::string apiBody_;
};

// The two fixed errors callers recognise by kind.
Error ErrUnauthorized();
Error ErrNotFound();

// Either a value or an error. Dropping one unread would lose its error, so the
// compiler refuses it; a caller that means to may cast it to void, with a
// comment saying why.
template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : v_(std::move(value)) {}      // NOLINT: implicit by design
  Result(Error error) : v_(std::move(error)) {}  // NOLINT

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }
  T& value() & { return std::get<0>(v_); }
  const T& value() const& { return std::get<0>(v_); }
  T&& value() && { return std::get<0>(std::move(v_)); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  const Error& error() const { return std::get<1>(v_); }

 private:
  std::variant<T, Error> v_;
};

// Success or an error, for operations that return nothing.
template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Error error) : err_(std::make_shared<Error>(std::move(error))) {}  // NOLINT
  bool ok() const { return err_ == nullptr; }
  explicit operator bool() const { return ok(); }
  const Error& error() const { return *err_; }

 private:
  std::shared_ptr<Error> err_;
};

using Status = Result<void>;

}  // namespace util
