#pragma once

#include <nlohmann/json.hpp>
#include <string>

#include "lsp/text_document.h"

namespace lsp {

// The quick fixes for the client's diagnostics of this server (a
// CodeAction[]): where a problem names the misspelt word and the nearest known
// one ("unknown action \"lookup_recrd\"; did you mean \"lookup_record\"?"),
// the word on the problem's line replaced by the suggestion.
nlohmann::json CodeActions(const std::string& uri, const TextDocument& doc, const nlohmann::json& diagnostics,
                           PositionEncoding enc);

}  // namespace lsp
