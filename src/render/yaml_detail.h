/*
 * Declares the building blocks of a line-by-line YAML emitter: writers that send one record, field
 * or key to a stream at a given nesting level, and text helpers beneath them.
 */
#pragma once

// The pieces of the YAML view's emitter, reachable for tests.

#include <ostream>
#include <string>
#include <string_view>

#include "model/flow.h"

namespace render::detail {

void yTrigger(std::ostream& w, int level, const model::Trigger& t);
void yVariable(std::ostream& w, int level, const model::Variable& v);
void yStep(std::ostream& w, int level, const model::Step& s);
void yField(std::ostream& w, int level, std::string_view key, std::string_view value);
void yFieldMultiline(std::ostream& w, int level, std::string_view key, std::string_view value);
void yKey(std::ostream& w, int level, std::string_view key);
// From here on nothing takes a stream, so results can be compared directly.
std::string yQuote(std::string_view s);
bool needsQuote(std::string_view s);
std::string yEscape(std::string_view s);
std::string yIndent(int level);

}  // namespace render::detail
