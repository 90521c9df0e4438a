#pragma once

// cpp-httplib's server, for the files that define routes. The program compiles
// it from the single-file library under a namespace of its own
// (TAVRINE_HTTPLIB_OWN_COPY, set by src/CMakeLists.txt on those files): the
// tests and tools link Debian's build of the same library, whose classes are
// laid out for TLS.
#ifdef TAVRINE_HTTPLIB_OWN_COPY
#define httplib tavrine_httplib
// The library's default queue of 5 connections waiting to be accepted drops
// connections of a team that opens pages at once; the workers bound the work.
#define CPPHTTPLIB_LISTEN_BACKLOG 128
#endif
#include <httplib.h>
