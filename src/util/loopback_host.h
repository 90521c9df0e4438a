#pragma once

#include <string_view>

namespace util {

// True for "localhost", 127.0.0.0/8 and ::1 (IPv6 hosts with or without brackets).
bool IsLoopbackHost(std::string_view host);

}  // namespace util
