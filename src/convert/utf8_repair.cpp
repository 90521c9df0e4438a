#include "convert/utf8_repair.h"

#include <optional>
#include <set>
#include <type_traits>

#include "schema/flow_def_fields.h"
#include "util/text.h"

namespace convert {

namespace {

constexpr int32_t kReplacementCharacter = 0xFFFD;

// Whether `s` is well-formed UTF-8.
bool isValidUTF8(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    size_t len = 0;
    if (util::DecodeRune(s, i, len) < 0) return false;
    i += len;
  }
  return true;
}

// `s` with each byte that is not UTF-8 replaced by U+FFFD.
std::string repaired(std::string_view s) {
  std::string fixed;
  for (size_t i = 0; i < s.size();) {
    size_t len = 0;
    const int32_t cp = util::DecodeRune(s, i, len);
    util::AppendRune(fixed, cp < 0 ? kReplacementCharacter : cp);
    i += len;
  }
  return fixed;
}

template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};

// A member that holds no text: nothing to repair.
template <class M>
constexpr bool kHoldsNoText = std::is_arithmetic_v<M> || std::is_enum_v<M> || std::is_same_v<M, std::optional<bool>>;

// Walks every member of the document's records (schema::VisitFields) and
// repairs each text; the note of a repaired text names the step and the
// input as the document's reader would look for them.
class Repairer {
 public:
  explicit Repairer(ExportNotes& notes) : notes_(notes) {}

  void flow(schema::FlowDef& d) {
    schema::VisitFields(d, [&](std::string_view, auto& m) {
      using M = std::remove_cvref_t<decltype(m)>;
      if constexpr (std::is_same_v<M, std::optional<schema::TriggerDef>>) {
        if (m) texts(*m, "", "trigger");
      } else if constexpr (std::is_same_v<M, std::vector<schema::VariableDef>>) {
        for (auto& v : m) variable(v);
      } else if constexpr (std::is_same_v<M, std::vector<schema::StageDef>>) {
        for (auto& st : m) stage(st);
      } else if constexpr (std::is_same_v<M, std::vector<schema::StepDef>>) {
        steps(m);
      } else if constexpr (std::is_same_v<M, std::optional<schema::FlowMeta>>) {
        if (m) metadata(*m);
      } else {
        text(m, "", "flow header");
      }
    });
  }

 private:
  void text(std::string& s, const std::string& step, const std::string& input) {
    if (isValidUTF8(s)) return;
    s = repaired(s);
    notes_.push_back({step, input, "bytes that are not UTF-8 are written as U+FFFD"});
  }
  void text(util::SparseString& s, const std::string& step, const std::string& input) {
    if (isValidUTF8(s)) return;
    std::string fixed = s;
    text(fixed, step, input);
    s = std::move(fixed);
  }
  template <class M>
  requires kHoldsNoText<M>
  void text(M&, const std::string&, const std::string&) {}

  // A record whose members are all plain texts (or hold none).
  template <class R>
  void texts(R& record, const std::string& step, const std::string& input) {
    schema::VisitFields(record, [&](std::string_view, auto& m) { text(m, step, input); });
  }

  void variable(schema::VariableDef& v) {
    text(v.Name, "", "variable " + v.Name);  // named as it came, the others as it is written
    texts(v, "", "variable " + v.Name);
  }

  void stage(schema::StageDef& st) {
    schema::VisitFields(st, [&](std::string_view, auto& m) {
      using M = std::remove_cvref_t<decltype(m)>;
      if constexpr (std::is_same_v<M, std::vector<schema::StepRef>>) {
        for (auto& r : m) texts(r, "", "stage " + st.Value);
      } else {
        text(m, "", "stage");
      }
    });
  }

  // Repairs the keys of `m` and, through `value(v, key)`, its values. Two
  // keys that differ only in bytes that are not UTF-8 would become one: the
  // one that needed repair is numbered (" (2)", " (3)", ...) past every key
  // the map holds, and the collision is noted with both keys as they came,
  // `where` naming the map. Keys that are UTF-8 already keep their names.
  template <class Map, class F>
  void keyedMap(Map& m, const std::string& step, const std::string& where, F&& value) {
    std::set<std::string_view> valid;
    for (const auto& entry : m) {
      if (isValidUTF8(entry.first)) valid.insert(entry.first);
    }
    if (valid.size() == m.size()) {
      for (auto& [key, v] : m) value(v, key);
      return;
    }
    Map out;
    std::map<std::string, std::string> origin;  // a key as written -> the key it came from
    for (auto& [key, v] : m) {
      std::string k = key;
      text(k, step, k);
      if (k != key && (out.count(k) != 0 || valid.count(k) != 0)) {
        const auto first = origin.find(k);
        std::string numbered;
        for (int n = 2; numbered.empty() || out.count(numbered) != 0 || valid.count(numbered) != 0; ++n) {
          numbered = k + " (" + std::to_string(n) + ")";
        }
        notes_.push_back({step, where,
                          "keys " + util::Quote(first != origin.end() ? first->second : k) + " and " +
                              util::Quote(key) + " both read " + util::Quote(k) +
                              " with U+FFFD for the bytes that are not UTF-8; the second is written as " +
                              util::Quote(numbered)});
        k = std::move(numbered);
      }
      origin.emplace(k, key);
      value(v, k);
      out.insert_or_assign(k, std::move(v));
    }
    m = std::move(out);
  }

  void inputs(std::map<std::string, schema::InputValue>& in, const std::string& step) {
    keyedMap(in, step, "inputs", [&](schema::InputValue& v, const std::string& key) {
      schema::VisitFields(v, [&](std::string_view, auto& m) {
        using M = std::remove_cvref_t<decltype(m)>;
        if constexpr (std::is_same_v<M, util::SparseRecord<schema::InputForms>>) {
          if (m.set()) texts(m.edit(), step, key);
        } else if constexpr (std::is_same_v<M, util::SparseMap<std::string, std::string>>) {
          if (m.empty()) return;
          keyedMap(m.edit(), step, key, [&](std::string& fv, const std::string&) { text(fv, step, key); });
        } else {
          text(m, step, key);
        }
      });
    });
  }

  void steps(std::vector<schema::StepDef>& list) {
    for (auto& s : list) {
      text(s.Name, s.Name, "name");  // first: every other note names the step
      const std::string step = s.Name;
      schema::VisitFields(s, [&](std::string_view, auto& m) {
        using M = std::remove_cvref_t<decltype(m)>;
        if constexpr (std::is_same_v<M, std::map<std::string, schema::InputValue>>) {
          inputs(m, step);
        } else if constexpr (std::is_same_v<M, util::SparseVector<schema::StepDef>>) {
          if (!m.empty()) steps(m.edit());
        } else if constexpr (std::is_same_v<M, util::SparseVector<schema::ElseIfDef>>) {
          for (auto& e : m) elseIf(e, step);
        } else if constexpr (std::is_same_v<M, util::SparseVector<std::vector<schema::StepDef>>>) {
          for (auto& b : m) steps(b);
        } else {
          text(m, step, "");
        }
      });
    }
  }

  void elseIf(schema::ElseIfDef& e, const std::string& step) {
    schema::VisitFields(e, [&](std::string_view, auto& m) {
      using M = std::remove_cvref_t<decltype(m)>;
      if constexpr (std::is_same_v<M, std::map<std::string, schema::InputValue>>) {
        inputs(m, step);
      } else if constexpr (std::is_same_v<M, std::vector<schema::StepDef>>) {
        steps(m);
      } else {
        text(m, step, "else_if condition");
      }
    });
  }

  void metadata(schema::FlowMeta& meta) {
    schema::VisitFields(meta, [&](std::string_view, auto& m) {
      using M = std::remove_cvref_t<decltype(m)>;
      if constexpr (std::is_same_v<M, std::map<std::string, schema::StepMeta>> ||
                    std::is_same_v<M, std::map<std::string, schema::ContainerMeta>> ||
                    std::is_same_v<M, std::map<std::string, schema::RecordStamp>>) {
        keyedMap(m, "", "_metadata", [&](auto& record, const std::string&) { texts(record, "", "_metadata"); });
      } else if constexpr (std::is_same_v<M, std::map<std::string, std::string>>) {
        keyedMap(m, "", "_metadata", [&](std::string& v, const std::string&) { text(v, "", "_metadata"); });
      } else {
        text(m, "", "_metadata");
      }
    });
  }

  ExportNotes& notes_;
};

}  // namespace

void repairInvalidUTF8(schema::FlowDef& def, ExportNotes& notes) { Repairer(notes).flow(def); }

}  // namespace convert
