/*
 * Edits exported documents as text: one helper swaps the first match of a substring, the other
 * filters out whole lines.
 */
#include "support/document_edits.h"

#include <gtest/gtest.h>

#include "util/text.h"

namespace testsupport {

std::string Replaced(std::string s, const std::string& from, const std::string& to) {
  const size_t at = s.find(from);
  EXPECT_NE(at, std::string::npos) << "not in the document: " << from;
  if (at != std::string::npos) s.replace(at, from.size(), to);
  return s;
}

std::string WithoutIdentities(const std::string& text) {
  std::string out;
  for (auto line : util::Split(text, "\n")) {
    // Everything from this line on is dropped, so an indented _metadata line does not end the
    // copy.
    if (util::StartsWith(line, "_metadata:")) break;
    if (util::StartsWith(line, "sys_id: ")) continue;
    const size_t indent = line.find_first_not_of(' ');
    if (indent != std::string_view::npos && util::StartsWith(line.substr(indent), "uuid: ")) continue;
    out += std::string(line) + "\n";
  }
  return out;
}

}  // namespace testsupport
