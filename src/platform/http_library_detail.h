#pragma once

#include <string>

namespace platform::detail {

// Loads the HTTP library from `file` and checks that it has every function
// the program calls; empty on success, else the reason. The program's own
// copy is loaded once by HttpLibraryError().
std::string LoadHttpLibrary(const char* file);

}  // namespace platform::detail
