#pragma once

#include <cstddef>

#include "schema/definition_limit.h"

namespace editor {

// The largest request body the page servers read, as large as a definition
// file may be.
constexpr size_t kMaxRequestBody = static_cast<size_t>(schema::kMaxDefinitionFileSize);

}  // namespace editor
