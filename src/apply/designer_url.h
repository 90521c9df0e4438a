#pragma once

#include <string>

namespace apply {

// The address that opens a flow in Flow Designer on its instance.
inline std::string DesignerURL(const std::string& base, const std::string& sysID) {
  return base + "/$flow-designer.do#/flow-designer/" + sysID;
}

}  // namespace apply
