#pragma once

#include <nlohmann/json.hpp>

#include "lsp/diagnostics.h"
#include "lsp/text_document.h"

namespace lsp {

// The protocol's JSON forms of the types of this folder. The readers throw
// ParamsError (lsp/json_rpc.h) on a value of the wrong shape.
nlohmann::json PositionJson(const Position& pos);
nlohmann::json RangeJson(const Range& range);
Position PositionFrom(const nlohmann::json& value);
Range RangeFrom(const nlohmann::json& value);

// {"range", "severity", "code", "source": "tavrine", "message", "data":
// {"suggestion"}}: the message followed, on its own line, by the suggestion
// when there is one, so that every client shows it.
nlohmann::json DiagnosticJson(const Diagnostic& d);

}  // namespace lsp
