#pragma once
// Text at the Windows API's edge: the program speaks UTF-8, the API UTF-16,
// and a child process receives one command line that its C runtime splits.
#ifdef _WIN32
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Bytes that are not UTF-8 become U+FFFD.
std::wstring Widen(std::string_view s);
std::string Narrow(std::wstring_view s);

// The program and its arguments as one command line that the C runtime's
// parser reads back unchanged.
std::wstring WindowsCommandLine(const std::string& program, const std::vector<std::string>& args);

}  // namespace platform
#endif
