#pragma once

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace util {

// Streams JSON text into a string: members in the order written, strings
// escaped as JSON requires plus "<", ">", "&", U+2028 and U+2029, invalid
// UTF-8 as \ufffd. With indent 0 the output is compact.
class JsonWriter {
 public:
  explicit JsonWriter(std::string& out, int indent = 0) : out_(out), indent_(indent) {}
  // Streams to `sink` through a small buffer, so memory stays bounded.
  JsonWriter(std::ostream& sink, int indent) : out_(buffer_), sink_(&sink), indent_(indent) {}
  ~JsonWriter() { Flush(); }
  JsonWriter(const JsonWriter&) = delete;
  JsonWriter& operator=(const JsonWriter&) = delete;

  // Writes what is buffered to the sink, if there is one.
  void Flush();

  void BeginObject() { open('{', true); }
  void EndObject() { close('}'); }
  void BeginArray() { open('[', false); }
  void EndArray() { close(']'); }
  void Key(std::string_view key);
  void String(std::string_view s);
  void Int(int64_t v);
  void Double(double v);
  void Bool(bool v);
  void Null();

 private:
  void open(char c, bool isObject);
  void close(char c);
  void beforeValue();
  void newline(size_t depth);

  struct Level {
    bool isObject;
    size_t count = 0;
  };
  std::string buffer_;
  std::string& out_;
  std::ostream* sink_ = nullptr;
  int indent_;
  std::vector<Level> stack_;
  bool afterKey_ = false;
};

// Appends `s` as a JSON string literal with the escapes above.
void AppendJsonString(std::string& out, std::string_view s);

// A compact JSON object with the single member "error".
std::string JsonErrorObject(std::string_view message);

}  // namespace util
