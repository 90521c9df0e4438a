# Cross-compiles tavrine for 64-bit Windows with mingw-w64 (the POSIX-threads
# variant, which std::thread needs). The libraries come from the prefix that
# scripts/install-deps-windows builds, passed as TAVRINE_WINDOWS_PREFIX:
#   cmake -DCMAKE_TOOLCHAIN_FILE=cmake/toolchain-windows.cmake -DTAVRINE_WINDOWS_PREFIX=...
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(TAVRINE_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TAVRINE_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TAVRINE_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${TAVRINE_MINGW}-windres)

# Try-compiles read this file again and need the prefix too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TAVRINE_WINDOWS_PREFIX)
if(NOT TAVRINE_WINDOWS_PREFIX)
  message(FATAL_ERROR "TAVRINE_WINDOWS_PREFIX is not set: run scripts/install-deps-windows first")
endif()

# Libraries, headers and packages only from the toolchain and the prefix.
set(CMAKE_FIND_ROOT_PATH /usr/${TAVRINE_MINGW} ${TAVRINE_WINDOWS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(ENV{PKG_CONFIG_LIBDIR} ${TAVRINE_WINDOWS_PREFIX}/lib/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")

# One self-contained .exe: the C++ runtime, libgcc and winpthread linked in,
# so it runs on a Windows with nothing installed.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

# Test programs are run under Wine when it is there.
find_program(TAVRINE_WINE NAMES wine wine64)
if(TAVRINE_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${TAVRINE_WINE})
endif()
