#pragma once

#include <cstdio>
#include <cstdlib>

// Aborts with a message when a property of a fuzz target does not hold.
#define FUZZ_CHECK(cond, what)                                              \
  do {                                                                      \
    if (!(cond)) {                                                          \
      std::fprintf(stderr, "fuzz property failed: %s (%s)\n", what, #cond); \
      std::abort();                                                         \
    }                                                                       \
  } while (0)
