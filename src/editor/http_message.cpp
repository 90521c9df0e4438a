/*
 * Holds the lookups and edits on a request's and a response's name and value lists, and the
 * decoding that turns a raw query into such a list. The accessors share one linear search, which
 * ignores case for header names and respects it for query parameters.
 */
#include "editor/http_message.h"

namespace editor {

namespace {

// Folds only A to Z, by hand, so the result does not depend on the locale; other bytes must be
// equal.
bool sameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (lower(a[i]) != lower(b[i])) return false;
  }
  return true;
}

// The pointer leads into the list and holds only until the list changes. Null means absent, which
// the getters turn into an empty string; has_header and has_param tell that from an empty value.
const std::string* find(const HeaderList& list, std::string_view name, bool caseMatters) {
  for (const auto& [k, v] : list) {
    if (caseMatters ? k == name : sameName(k, name)) return &v;
  }
  return nullptr;
}

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

std::string Request::get_header_value(std::string_view name) const {
  const std::string* v = find(headers, name, false);
  return v ? *v : std::string();
}
bool Request::has_header(std::string_view name) const { return find(headers, name, false) != nullptr; }

std::string Request::get_param_value(std::string_view name) const {
  const std::string* v = find(params, name, true);
  return v ? *v : std::string();
}
bool Request::has_param(std::string_view name) const { return find(params, name, true) != nullptr; }

void Response::set_content(std::string content, std::string_view type) {
  body = std::move(content);
  // Drops an earlier Content-Type in whatever case it was written, so that one remains after
  // repeated calls.
  std::erase_if(headers, [](const auto& h) { return sameName(h.first, "Content-Type"); });
  headers.emplace_back("Content-Type", std::string(type));
}

void Response::set_header(std::string_view name, std::string value) { headers.emplace_back(name, std::move(value)); }
bool Response::has_header(std::string_view name) const { return find(headers, name, false) != nullptr; }
std::string Response::get_header_value(std::string_view name) const {
  const std::string* v = find(headers, name, false);
  return v ? *v : std::string();
}

std::string PercentDecode(std::string_view text, bool plusIsSpace) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    // Both digits must lie within the text, so a final "%4" is copied as it is.
    if (c == '%' && i + 2 < text.size()) {
      const int hi = hexValue(text[i + 1]), lo = hexValue(text[i + 2]);
      if (hi >= 0 && lo >= 0) {
        // For "%2F", 2 * 16 + 15 is 47, a "/". The output is not decoded again: "%2541" gives
        // "%41".
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
        continue;
      }
    }
    out.push_back(plusIsSpace && c == '+' ? ' ' : c);
  }
  return out;
}

HeaderList ParseQuery(std::string_view query) {
  HeaderList out;
  while (!query.empty()) {
    const size_t amp = query.find('&');
    const std::string_view pair = query.substr(0, amp);
    query = amp == std::string_view::npos ? std::string_view() : query.substr(amp + 1);
    if (pair.empty()) continue;
    const size_t eq = pair.find('=');
    // Decoding comes after the splitting, so "%26" and "%3D" can stand inside a value. Only the
    // first "=" splits: "a=b=c" gives "a" and "b=c", and "flag" alone gets an empty value.
    out.emplace_back(PercentDecode(pair.substr(0, eq), true),
                     eq == std::string_view::npos ? std::string() : PercentDecode(pair.substr(eq + 1), true));
  }
  return out;
}

}  // namespace editor
