#pragma once

#include <string>

namespace testsupport {

// `s` with its first `from` put as `to`; a test fails when `from` is not in it.
std::string Replaced(std::string s, const std::string& from, const std::string& to);

// An exported document without what names records: the flow's sys_id, the
// steps' uuids and the _metadata block. What is left is what the flow is.
std::string WithoutIdentities(const std::string& text);

}  // namespace testsupport
