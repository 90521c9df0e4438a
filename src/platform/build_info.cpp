/*
 * Picks both names from the compiler's predefined macros, so they are fixed at build time.
 */
#include "platform/build_info.h"

namespace platform {

const char* OSName() {
#if defined(_WIN32)
  return "windows";
#elif defined(__APPLE__)
  return "darwin";
#elif defined(__linux__)
  return "linux";
#else
  return "unknown";
#endif
}

const char* ArchName() {
#if defined(__x86_64__) || defined(_M_X64)
  return "amd64";
#elif defined(__aarch64__) || defined(_M_ARM64)
  return "arm64";
#elif defined(__i386__) || defined(_M_IX86)
  // A 32-bit build answers this even on a 64-bit system.
  return "386";
#else
  return "unknown";
#endif
}

}  // namespace platform
