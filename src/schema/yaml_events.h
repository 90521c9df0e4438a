#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The events of the first document of a YAML stream, read with libyaml, with
// what YAML 1.2 asks beyond it: U+0085, U+2028 and U+2029 are ordinary
// characters, and nesting is limited. Everything here is shared by the tree
// reader and the record reader that builds records straight from events.
namespace schema {

// The deepest nesting of collections that is read.
constexpr int kMaxYamlDepth = 1000;

struct YamlEvent {
  enum class Kind { Scalar, SequenceStart, MappingStart, CollectionEnd, Alias, DocumentEnd } kind = Kind::DocumentEnd;
  std::string_view text;     // a scalar's text; valid until the next event is read
  std::string_view anchor;   // the anchor a node defines, or the name an alias refers to
  bool plain = true;         // an untagged plain scalar, whose meaning depends on its text
  int line = 0, column = 0;  // where the node starts, 1-based; the column counts characters
};

// Gives the next bytes of a document read piece by piece: up to `size` of
// them into `buffer`, their count in `read` (0 at the end); false on failure.
using YamlInput = std::function<bool(char* buffer, size_t size, size_t& read)>;

class YamlEventReader {
 public:
  // `text` must outlive the reader.
  explicit YamlEventReader(std::string_view text);
  // Reads the document from `input` as libyaml asks for it, so that the
  // whole text is never held. A document holding U+0085, U+2028 or U+2029
  // cannot be read this way (their stand-ins are chosen from the whole text):
  // at the first one, next() fails and separatorMet() is true.
  explicit YamlEventReader(YamlInput input);
  ~YamlEventReader();
  YamlEventReader(const YamlEventReader&) = delete;
  YamlEventReader& operator=(const YamlEventReader&) = delete;

  // Reads the next event of the first document: false with `error` set
  // ("yaml: line N: ...") on bad input. After the document's end (or an empty
  // stream) every call gives DocumentEnd.
  bool next(YamlEvent& ev, std::string& error);

  bool separatorMet() const;

 private:
  struct State;
  std::unique_ptr<State> s_;
};

// The "mapping key %q already defined at line N" check, for mappings read in
// document order: keys are added as they come, and a mapping reports its first
// repeated key when it closes, so the innermost mapping to close first is the
// one reported, as a reader that checks each finished mapping does.
class RepeatedKeys {
 public:
  void open();
  void key(std::string_view text, int line);
  // The "yaml: line N: ..." error of the innermost open mapping, or empty.
  std::string close();

 private:
  // A key past the first few: where its text is in Frame::text, and its line.
  struct Slot {
    uint32_t offset = 0, length = 0;
    int line = 0;  // 0: the slot is free
  };
  struct Frame {
    std::vector<std::pair<std::string, int>> keys;  // text, line; only the first `count` are this mapping's
    size_t count = 0;
    // Once there are many keys: all their texts one after another, and an
    // open-addressing table of slots over them, at most half full.
    std::string text;
    std::vector<Slot> slots;
    std::string error;
  };
  // Finds `key` in the frame's table, or the free slot where it goes.
  static Slot& find(Frame& f, std::string_view key);
  static void add(Frame& f, std::string_view key, int line);
  std::vector<Frame> frames_;
  size_t depth_ = 0;  // frames_[0, depth_) are open; the rest keep their memory
};

}  // namespace schema
