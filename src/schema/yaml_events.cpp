#include "schema/yaml_events.h"

#include <yaml.h>

#include <cctype>
#include <string>

#include "util/text.h"

namespace schema {

namespace {

// libyaml reads U+0085, U+2028 and U+2029 as line breaks, as YAML 1.1 did;
// to YAML 1.2 they are ordinary characters. Before parsing, each is replaced by
// a private-use character that the document neither holds nor names in an
// escape, and every scalar read gets the original back.
class SeparatorSwap {
 public:
  static constexpr const char* kSeparators[3] = {"\xc2\x85", "\xe2\x80\xa8", "\xe2\x80\xa9"};

  // Returns false when the document holds separators but every stand-in is taken.
  bool prepare(std::string_view text) {
    bool any = false;
    for (const char* sep : kSeparators) any = any || text.find(sep) != std::string_view::npos;
    // Without separators nothing is copied, active_ stays false and the caller goes on with its
    // own text.
    if (!any) return true;
    std::vector<bool> used(kPrivateLast - kPrivateFirst + 1, false);
    // Takes 64 bits because an eight-digit escape can exceed the signed 32-bit range. Code points
    // outside the private-use range are ignored.
    auto mark = [&](int64_t cp) {
      if (cp >= kPrivateFirst && cp <= kPrivateLast) used[static_cast<size_t>(cp - kPrivateFirst)] = true;
    };
    for (size_t i = 0; i < text.size();) {
      size_t len = 0;
      const int32_t cp = util::DecodeRune(text, i, len);
      mark(cp);
      if (cp == '\\' && i + 1 < text.size() && (text[i + 1] == 'u' || text[i + 1] == 'U')) {
        const size_t digits = text[i + 1] == 'u' ? 4 : 8;
        int64_t v = 0;
        size_t j = i + 2;
        for (; j < text.size() && j < i + 2 + digits && std::isxdigit(static_cast<unsigned char>(text[j])); ++j) {
          const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(text[j])));
          v = v * 16 + (c <= '9' ? c - '0' : c - 'a' + 10);
        }
        if (j == i + 2 + digits) mark(v);
      }
      i += len;
    }
    size_t found = 0;
    for (int32_t cp = kPrivateFirst; cp <= kPrivateLast && found < 3; ++cp) {
      if (used[static_cast<size_t>(cp - kPrivateFirst)]) continue;
      standIn_[found].clear();
      util::AppendRune(standIn_[found], cp);
      ++found;
    }
    if (found < 3) return false;
    for (size_t i = 0; i < text.size();) {
      size_t k = 0;
      for (; k < 3; ++k) {
        if (text.substr(i, std::char_traits<char>::length(kSeparators[k])) == kSeparators[k]) break;
      }
      if (k < 3) {
        swapped_ += standIn_[k];
        i += std::char_traits<char>::length(kSeparators[k]);
      } else {
        swapped_.push_back(text[i++]);
      }
    }
    active_ = true;
    return true;
  }

  bool active() const { return active_; }
  const std::string& text() const { return swapped_; }

  // The scalar with its stand-ins turned back into the separators.
  std::string_view restore(std::string_view scalar, std::string& buffer) const {
    // The result views either the scalar or the buffer, so both must outlive its use.
    if (!active_) return scalar;
    bool any = false;
    for (const auto& s : standIn_) any = any || scalar.find(s) != std::string_view::npos;
    if (!any) return scalar;
    buffer.clear();
    for (size_t i = 0; i < scalar.size();) {
      size_t k = 0;
      for (; k < 3; ++k) {
        if (scalar.substr(i, standIn_[k].size()) == standIn_[k]) break;
      }
      if (k < 3) {
        buffer += kSeparators[k];
        i += standIn_[k].size();
      } else {
        buffer.push_back(scalar[i++]);
      }
    }
    return buffer;
  }

 private:
  static constexpr int32_t kPrivateFirst = 0xE000, kPrivateLast = 0xF8FF;
  bool active_ = false;
  std::string swapped_;
  std::string standIn_[3];
};

// Whether `bytes` holds U+0085, U+2028 or U+2029 in UTF-8.
bool holdsSeparator(std::string_view bytes) {
  for (const char* sep : SeparatorSwap::kSeparators) {
    if (bytes.find(sep) != std::string_view::npos) return true;
  }
  return false;
}

}  // namespace

// Lives on the heap because libyaml keeps pointers into it: the swapped text, or the State itself
// as the read handler's data.
struct YamlEventReader::State {
  SeparatorSwap separators;
  std::string restored;
  yaml_parser_t parser{};
  bool initialised = false;
  yaml_event_t event{};
  bool haveEvent = false;
  bool done = false;
  std::string error;
  int depth = 0;
  // A document read piece by piece: its source, the last two bytes given to
  // libyaml (a separator may span two pieces), and whether one was met.
  YamlInput input;
  std::string tail;
  bool separatorMet = false;

  // libyaml's read handler for a document read piece by piece.
  static int readInput(void* data, unsigned char* buffer, size_t size, size_t* read) {
    State& s = *static_cast<State*>(data);
    *read = 0;
    size_t got = 0;
    // Returning 0 tells libyaml that reading failed, while success with zero bytes means the end
    // of the input.
    if (!s.input(reinterpret_cast<char*>(buffer), size, got)) return 0;
    const std::string_view piece(reinterpret_cast<const char*>(buffer), got);
    // The tail and the first two bytes of the piece are joined to find a separator cut in two,
    // such as "\xe2\x80" followed by "\xa8".
    if ((!s.tail.empty() && holdsSeparator(s.tail + std::string(piece.substr(0, 2)))) || holdsSeparator(piece)) {
      s.separatorMet = true;
      return 0;
    }
    s.tail.assign(piece.substr(piece.size() >= 2 ? piece.size() - 2 : 0));
    // Keeps the tail only from a byte that can begin a separator. Ordinary text leaves it empty,
    // which spares the joined search for the next piece.
    while (!s.tail.empty() && static_cast<unsigned char>(s.tail.front()) != 0xc2 &&
           static_cast<unsigned char>(s.tail.front()) != 0xe2) {
      s.tail.erase(0, 1);
    }
    *read = got;
    return 1;
  }

  void dropEvent() {
    if (haveEvent) yaml_event_delete(&event);
    haveEvent = false;
  }
};

// libyaml does not copy the string. When nothing was swapped it reads the caller's bytes, which
// must then outlive the reader. If this constructor fails, the stored error keeps next from
// touching the parser.
YamlEventReader::YamlEventReader(std::string_view text) : s_(std::make_unique<State>()) {
  if (!s_->separators.prepare(text)) {
    s_->error =
        "yaml: the document holds U+0085, U+2028 or U+2029 and every private-use character; "
        "write the separators as the escapes \\N, \\L, \\P in double quotes";
    return;
  }
  if (s_->separators.active()) text = s_->separators.text();
  if (!yaml_parser_initialize(&s_->parser)) {
    s_->error = "yaml: cannot initialise the parser";
    return;
  }
  s_->initialised = true;
  yaml_parser_set_input_string(&s_->parser, reinterpret_cast<const unsigned char*>(text.data()), text.size());
}

// The separators are not prepared here, so restore hands scalars back as they are.
YamlEventReader::YamlEventReader(YamlInput input) : s_(std::make_unique<State>()) {
  s_->input = std::move(input);
  if (!yaml_parser_initialize(&s_->parser)) {
    s_->error = "yaml: cannot initialise the parser";
    return;
  }
  s_->initialised = true;
  yaml_parser_set_input(&s_->parser, &State::readInput, s_.get());
}

bool YamlEventReader::separatorMet() const { return s_->separatorMet; }

YamlEventReader::~YamlEventReader() {
  s_->dropEvent();
  if (s_->initialised) yaml_parser_delete(&s_->parser);
}

namespace {

// An explicit tag stops a scalar from counting as plain: "12" is plain, "!!str 12" is not.
bool isPlainTag(const yaml_char_t* tag) {
  if (tag == nullptr) return true;
  const std::string_view t(reinterpret_cast<const char*>(tag));
  return t.empty() || t == "?";
}

std::string_view text(const yaml_char_t* s) {
  return s == nullptr ? std::string_view() : std::string_view(reinterpret_cast<const char*>(s));
}

}  // namespace

// The libyaml event and the restored buffer stay in State until the next call, so the bytes behind
// the returned text last that long. Once the document has ended, further calls report its end
// again.
bool YamlEventReader::next(YamlEvent& ev, std::string& error) {
  State& s = *s_;
  s.dropEvent();
  if (!s.error.empty()) {
    error = s.error;
    return false;
  }
  ev = YamlEvent{};
  while (!s.done) {
    yaml_event_t& e = s.event;
    if (!yaml_parser_parse(&s.parser, &e)) {
      const yaml_parser_t& p = s.parser;
      const std::string msg = p.problem != nullptr ? p.problem : "unknown error";
      const size_t line = (p.problem_mark.line > 0 || p.problem_mark.column > 0 || !p.context) ? p.problem_mark.line
                                                                                               : p.context_mark.line;
      s.error = "yaml: line " + std::to_string(line + 1) + ": " + msg;
      error = s.error;
      return false;
    }
    s.haveEvent = true;
    ev.line = static_cast<int>(e.start_mark.line) + 1;
    ev.column = static_cast<int>(e.start_mark.column) + 1;
    switch (e.type) {
      case YAML_STREAM_END_EVENT:
      case YAML_DOCUMENT_END_EVENT:  // only the first document is read
        s.done = true;
        break;
      case YAML_SCALAR_EVENT:
        ev.kind = YamlEvent::Kind::Scalar;
        ev.text = s.separators.restore(
            std::string_view(reinterpret_cast<const char*>(e.data.scalar.value), e.data.scalar.length), s.restored);
        ev.plain = e.data.scalar.style == YAML_PLAIN_SCALAR_STYLE && isPlainTag(e.data.scalar.tag);
        ev.anchor = text(e.data.scalar.anchor);
        return true;
      case YAML_SEQUENCE_START_EVENT:
      case YAML_MAPPING_START_EVENT: {
        // Tested before counting, so exactly kMaxYamlDepth open collections are accepted and the
        // next one fails.
        if (s.depth >= kMaxYamlDepth) {
          s.error = "yaml: line " + std::to_string(ev.line) + ": document nested more than " +
                    std::to_string(kMaxYamlDepth) + " levels deep";
          error = s.error;
          return false;
        }
        ++s.depth;
        const bool seq = e.type == YAML_SEQUENCE_START_EVENT;
        ev.kind = seq ? YamlEvent::Kind::SequenceStart : YamlEvent::Kind::MappingStart;
        ev.anchor = text(seq ? e.data.sequence_start.anchor : e.data.mapping_start.anchor);
        return true;
      }
      case YAML_SEQUENCE_END_EVENT:
      case YAML_MAPPING_END_EVENT:
        --s.depth;
        ev.kind = YamlEvent::Kind::CollectionEnd;
        return true;
      case YAML_ALIAS_EVENT:
        ev.kind = YamlEvent::Kind::Alias;
        ev.anchor = text(e.data.alias.anchor);
        return true;
      default: break;
    }
    // Start events of the stream and the document end up here; they must be released before the
    // next parse overwrites the event.
    s.dropEvent();
  }
  ev.kind = YamlEvent::Kind::DocumentEnd;
  return true;
}

// Frames stay allocated after close and are reused at the same depth. Old entries in keys are not
// cleared, since count marks how many are valid and key overwrites the rest.
void RepeatedKeys::open() {
  if (frames_.size() <= depth_) frames_.emplace_back();
  Frame& f = frames_[depth_++];
  f.count = 0;
  f.text.clear();
  f.slots.clear();
  f.error.clear();
}

RepeatedKeys::Slot& RepeatedKeys::find(Frame& f, std::string_view key) {
  const size_t mask = f.slots.size() - 1;  // the size is a power of two
  for (size_t i = std::hash<std::string_view>()(key) & mask;; i = (i + 1) & mask) {
    Slot& slot = f.slots[i];
    if (slot.line == 0 || std::string_view(f.text).substr(slot.offset, slot.length) == key) return slot;
  }
}

void RepeatedKeys::add(Frame& f, std::string_view key, int line) {
  // With 64 slots, 32 keys fit; the 33rd gives 66 > 64 and doubles the table to 128.
  if (f.slots.empty() || (f.count + 1) * 2 > f.slots.size()) {
    // Grows the table and places every key again.
    std::vector<Slot> old = std::move(f.slots);
    f.slots.assign(old.empty() ? 64 : old.size() * 2, Slot{});
    for (const Slot& s : old) {
      // The mask has changed, so each key needs a new position. Its offset into text stays valid.
      if (s.line != 0) find(f, std::string_view(f.text).substr(s.offset, s.length)) = s;
    }
  }
  Slot& slot = find(f, key);
  // The offset is the text's size before the key is appended, so this must come before the append.
  slot = Slot{static_cast<uint32_t>(f.text.size()), static_cast<uint32_t>(key.size()), line};
  f.text.append(key);
}

// Needs an open frame. After the first repeat the rest of the mapping's keys are ignored, so close
// returns that first error.
void RepeatedKeys::key(std::string_view text, int line) {
  Frame& f = frames_[depth_ - 1];
  if (!f.error.empty()) return;
  constexpr size_t kLinearScan = 16;  // keys compared pairwise up to this many
  auto report = [&](int first) {
    f.error = "yaml: line " + std::to_string(line) + ": mapping key " + util::Quote(text) +
              " already defined at line " + std::to_string(first);
  };
  if (f.count < kLinearScan) {
    for (size_t i = 0; i < f.count; ++i) {
      if (f.keys[i].first == text) return report(f.keys[i].second);
    }
    if (f.keys.size() <= f.count) f.keys.emplace_back();
    f.keys[f.count].first.assign(text);
    f.keys[f.count].second = line;
    ++f.count;
    return;
  }
  // The 17th key moves the 16 stored ones into the hash table. add leaves count alone, and the key
  // that follows raises it to 17 or sets the error, so the move happens once per mapping.
  if (f.count == kLinearScan) {
    for (size_t i = 0; i < f.count; ++i) add(f, f.keys[i].first, f.keys[i].second);
  }
  if (!f.slots.empty()) {
    if (const Slot& found = find(f, text); found.line != 0) return report(found.line);
  }
  add(f, text, line);
  ++f.count;
}

// Returns an empty string when no key was repeated.
std::string RepeatedKeys::close() { return std::move(frames_[--depth_].error); }

}  // namespace schema
