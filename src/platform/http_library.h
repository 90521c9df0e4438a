#pragma once

#include <string>

// The HTTP library (libcurl). A build may load it at run time, when a command
// first talks to a server, so that the commands that never do (--version,
// --init, --validate) start without it; otherwise it is linked as usual.
namespace platform {

// Empty when the HTTP library can be used; otherwise why it cannot (the
// library file is missing or lacks a function the program calls). Loads the
// library on first use.
std::string HttpLibraryError();

}  // namespace platform
