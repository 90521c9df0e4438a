#pragma once

#include <compare>
#include <iosfwd>
#include <memory>
#include <string>
#include <string_view>

namespace util {

// Text that takes one pointer while it is empty, for record fields that are
// empty in most records (the rarer forms of an input value) or that keep small
// a record a large document holds many of (a step's type text). Reads as a
// `const std::string&`; assigned and compared like one.
class SparseString {
 public:
  SparseString() = default;
  SparseString(const std::string& s) { assign(s); }             // NOLINT: implicit like std::string
  SparseString(std::string&& s) { assign(std::move(s)); }       // NOLINT
  SparseString(const char* s) { assign(std::string_view(s)); }  // NOLINT
  SparseString(std::string_view s) { assign(s); }               // NOLINT
  SparseString(const SparseString& other) { assign(other.str()); }
  SparseString(SparseString&&) noexcept = default;
  SparseString& operator=(const SparseString& other) {
    if (this != &other) assign(other.str());
    return *this;
  }
  SparseString& operator=(SparseString&&) noexcept = default;
  ~SparseString() = default;

  const std::string& str() const { return text_ ? *text_ : empty_(); }
  operator const std::string&() const { return str(); }  // NOLINT: reads as the string it holds
  operator std::string_view() const { return str(); }    // NOLINT
  bool empty() const { return !text_; }
  size_t size() const { return text_ ? text_->size() : 0; }
  size_t length() const { return size(); }
  char operator[](size_t i) const { return str()[i]; }
  size_t find(std::string_view s, size_t pos = 0) const { return str().find(s, pos); }
  std::string substr(size_t pos = 0, size_t n = std::string::npos) const { return str().substr(pos, n); }
  SparseString& operator+=(std::string_view s) {
    if (!s.empty()) {
      if (!text_) text_ = std::make_unique<std::string>();
      text_->append(s);
    }
    return *this;
  }
  const char* c_str() const { return str().c_str(); }
  const char* data() const { return str().data(); }
  std::string::const_iterator begin() const { return str().begin(); }
  std::string::const_iterator end() const { return str().end(); }
  void clear() { text_.reset(); }

  friend bool operator==(const SparseString& a, const SparseString& b) { return a.str() == b.str(); }
  friend bool operator==(const SparseString& a, const std::string& b) { return a.str() == b; }
  friend bool operator==(const SparseString& a, std::string_view b) { return a.str() == b; }
  friend bool operator==(const SparseString& a, const char* b) { return a.str() == b; }
  friend auto operator<=>(const SparseString& a, const SparseString& b) { return a.str().compare(b.str()) <=> 0; }
  friend std::string operator+(const SparseString& a, const std::string& b) { return a.str() + b; }
  friend std::string operator+(const std::string& a, const SparseString& b) { return a + b.str(); }
  friend std::string operator+(const SparseString& a, const char* b) { return a.str() + b; }
  friend std::string operator+(const char* a, const SparseString& b) { return a + b.str(); }
  friend std::ostream& operator<<(std::ostream& os, const SparseString& s);

 private:
  static const std::string& empty_();
  void assign(std::string_view s) { text_ = s.empty() ? nullptr : std::make_unique<std::string>(s); }
  void assign(std::string&& s) { text_ = s.empty() ? nullptr : std::make_unique<std::string>(std::move(s)); }
  void assign(const std::string& s) { assign(std::string_view(s)); }

  std::unique_ptr<std::string> text_;  // null while empty
};

}  // namespace util
