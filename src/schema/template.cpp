#include "schema/template.h"

namespace schema {

util::Result<std::string> GenerateTemplate(const std::string&, const std::string&) {
  return util::Error("--init is not built yet");
}

}  // namespace schema
