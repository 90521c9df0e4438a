#pragma once

// cpp-httplib's client, for the one file that forwards to the Vite dev server
// (--dev). The program compiles it from the single-file library under a
// namespace of its own (TAVRINE_HTTPLIB_OWN_COPY, set by src/CMakeLists.txt on
// that file): the tests and tools link Debian's build of the same library,
// whose classes are laid out for TLS.
#ifdef TAVRINE_HTTPLIB_OWN_COPY
#define httplib tavrine_httplib
#endif
#include <httplib.h>
