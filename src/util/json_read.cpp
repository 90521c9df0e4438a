#include "util/json_read.h"

namespace util {

namespace {
// Returns true when brackets outside strings nest deeper than `limit`.
bool nestsDeeperThan(std::string_view text, size_t limit) {
  size_t depth = 0;
  bool inString = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (inString) {
      if (c == '\\') ++i;
      else if (c == '"') inString = false;
      continue;
    }
    if (c == '"') inString = true;
    else if (c == '[' || c == '{') {
      if (++depth > limit) return true;
    } else if ((c == ']' || c == '}') && depth > 0) {
      --depth;
    }
  }
  return false;
}
}  // namespace

std::string JsonExceptionMessage(const std::exception& e) {
  std::string msg = e.what();
  if (msg.rfind("[json.exception.", 0) == 0) {
    const size_t close = msg.find("] ");
    if (close != std::string::npos) msg.erase(0, close + 2);
  }
  return msg;
}

Result<nlohmann::json> ParseJson(std::string_view text) {
  if (nestsDeeperThan(text, kMaxJsonDepth)) {
    return Error("JSON nested deeper than " + std::to_string(kMaxJsonDepth) + " levels");
  }
  try {
    return nlohmann::json::parse(text.begin(), text.end());
  } catch (const std::exception& e) {
    return Error(JsonExceptionMessage(e));
  }
}

}  // namespace util

#include "util/text.h"

namespace util {

namespace {
// Compares ASCII letters without case; other bytes must match exactly.
bool asciiEqualFold(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x + 32);
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y + 32);
    if (x != y) return false;
  }
  return true;
}

bool isAscii(std::string_view s) {
  for (const char c : s) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}
}  // namespace

const nlohmann::json* FindMemberCI(const nlohmann::json& obj, std::string_view key) {
  auto it = obj.find(key);
  if (it != obj.end()) return &*it;
  const bool asciiKey = isAscii(key);
  std::string lowered;
  for (auto m = obj.begin(); m != obj.end(); ++m) {
    const std::string& name = m.key();
    if (asciiKey && isAscii(name)) {
      if (asciiEqualFold(name, key)) return &*m;
      continue;
    }
    if (lowered.empty()) lowered = ToLower(key);
    if (ToLower(name) == lowered) return &*m;
  }
  return nullptr;
}

}  // namespace util
