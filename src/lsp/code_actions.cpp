/*
 * Turns "did you mean" diagnostics into quick-fix edits. For a diagnostic with the expected source
 * and a string message, it pulls the wrong and the suggested word out of the message, finds the
 * wrong one on the line where the range starts, and emits an edit for that word alone. Diagnostics
 * that fail a step are skipped, so the result may be an empty array.
 */
#include "lsp/code_actions.h"

#include "lsp/json_rpc.h"
#include "lsp/protocol_json.h"

namespace lsp {

namespace {

// The text between the first pair of double quotes after `from` in `text`.
std::optional<std::string> quotedAfter(std::string_view text, size_t from, size_t& end) {
  const size_t open = text.find('"', from);
  if (open == std::string_view::npos) return std::nullopt;
  const size_t close = text.find('"', open + 1);
  if (close == std::string_view::npos) return std::nullopt;
  end = close + 1;
  return std::string(text.substr(open + 1, close - open - 1));
}

bool isWordChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

}  // namespace

nlohmann::json CodeActions(const std::string& uri, const TextDocument& doc, const nlohmann::json& diagnostics,
                           PositionEncoding enc) {
  nlohmann::json actions = nlohmann::json::array();
  if (!diagnostics.is_array()) return actions;
  for (const auto& d : diagnostics) {
    if (!d.is_object() || d.value("source", "") != "tavrine" || !d.contains("message") || !d["message"].is_string()) {
      continue;
    }
    const std::string message = d["message"].get<std::string>();
    const size_t hint = message.find("did you mean ");
    if (hint == std::string::npos) continue;
    size_t end = 0;
    // If the suggestion is the sole quoted text, both searches return the same word and the
    // equality test below drops the diagnostic.
    const auto wrong = quotedAfter(message, 0, end);
    const auto right = quotedAfter(message, hint, end);
    if (!wrong || !right || wrong->empty() || *wrong == *right) continue;
    const int64_t line = PositionFrom(MemberOf(MemberOf(d, "range"), "start")).line;
    if (line < 0 || static_cast<size_t>(line) >= doc.LineCount()) continue;
    const std::string_view text = doc.Line(static_cast<size_t>(line));
    // The misspelt word as a whole word on the problem's line.
    size_t at = text.find(*wrong);
    // Skips hits inside longer words: for "id" in "  grid: id" the hit at 4 follows "r", so the
    // search goes on and stops at 8.
    while (at != std::string_view::npos &&
           ((at > 0 && isWordChar(text[at - 1])) ||
            (at + wrong->size() < text.size() && isWordChar(text[at + wrong->size()])))) {
      at = text.find(*wrong, at + 1);
    }
    if (at == std::string_view::npos) continue;
    // `at` counts bytes within the line, so the line's start is added before PositionOf converts
    // to the client's encoding.
    const size_t lineStart = *doc.OffsetOf(Position{line, 0}, enc);
    const Range range{doc.PositionOf(lineStart + at, enc), doc.PositionOf(lineStart + at + wrong->size(), enc)};
    actions.push_back(
        {{"title", "Change \"" + *wrong + "\" to \"" + *right + "\""},
         {"kind", "quickfix"},
         {"diagnostics", nlohmann::json::array({d})},
         {"isPreferred", true},
         {"edit",
          {{"changes", {{uri, nlohmann::json::array({{{"range", RangeJson(range)}, {"newText", *right}}})}}}}}});
  }
  return actions;
}

}  // namespace lsp
