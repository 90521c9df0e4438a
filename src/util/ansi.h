#pragma once

// The terminal colours the program uses: ANSI SGR escape sequences. Every
// coloured piece of output ends with kReset.

namespace util::ansi {

inline constexpr char kReset[] = "\x1b[0m";
inline constexpr char kBold[] = "\x1b[1m";
inline constexpr char kDim[] = "\x1b[2m";
inline constexpr char kRed[] = "\x1b[31m";
inline constexpr char kGreen[] = "\x1b[32m";
inline constexpr char kYellow[] = "\x1b[33m";
inline constexpr char kMagenta[] = "\x1b[35m";
inline constexpr char kCyan[] = "\x1b[36m";
inline constexpr char kWhite[] = "\x1b[37m";
inline constexpr char kDarkGray[] = "\x1b[90m";
inline constexpr char kBrightRed[] = "\x1b[91m";
inline constexpr char kBrightGreen[] = "\x1b[92m";
inline constexpr char kBrightCyan[] = "\x1b[96m";

}  // namespace util::ansi
