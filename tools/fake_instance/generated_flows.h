#pragma once

// Many flows for tests and benchmarks of exporting a whole scope: copies of
// the sample subflow "Notify On-Call Team" with every record of its own.

#include <map>
#include <string>

#include <nlohmann/json.hpp>

namespace fake {

// The sample flow copied, and the application scope the copies are in (a
// sys_scope row of this id, namespace and name is added).
inline constexpr const char* kGeneratedTemplateFlow = "3e4f5a6b7c8d9e0f1a2b3c4d5e6f7a8b";
inline constexpr const char* kGeneratedScopeID = "a0000000f1e2d3c4b5a6978812345678";
inline constexpr const char* kGeneratedScope = "x_tavrine_gen";
inline constexpr const char* kGeneratedScopeName = "Generated Flows";

// The sys_id of copy `n` (from 1) of the record `original`: its first eight
// digits are a0000000 + n, the rest are the original's.
std::string GeneratedID(int n, const std::string& original);

// Adds `count` copies of the template flow to `tables`: flow n is named
// "Generated Flow NNN" and has the sys_id GeneratedID(n, template), and its
// snapshot, steps, inputs, outputs and variables are copied with it (every
// row whose flow, parent_flow or model_id is the flow or its snapshot), the
// references among them pointing to the copies. Nothing happens when the
// template flow is not in the tables.
void AddGeneratedFlows(std::map<std::string, nlohmann::json>& tables, int count);

}  // namespace fake
