#pragma once

#include <cstddef>
#include <string>

namespace datagen {

// A valid flow definition of close to (never above) `targetBytes` bytes, laid
// out as an export with identities writes one: a header with variables and
// stages, then repeated groups of steps in nested blocks (if / else if / else,
// try / catch, for each, do until, parallel branches) whose inputs hold plain
// text, pills, "$step.output" references, field maps, scripts in literal
// blocks, display pairs and relative dates, and a `_metadata` block naming
// every step.
std::string GenerateDefinition(size_t targetBytes);

// A valid flow definition of close to (never above) `targetBytes` bytes made
// of many small steps in flat groups: three actions, then an If whose `then`
// and `else` hold one action each, so that a third of the steps sit in
// branches. Each step has two to four inputs: plain text, pills,
// "$step.output" references and field maps. No identities, no `_metadata`.
std::string GenerateNestedDefinition(size_t targetBytes);

}  // namespace datagen
