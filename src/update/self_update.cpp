#include "update/self_update.h"

namespace update {

util::Status SelfUpdate(const std::string&, const std::string&) {
  return util::Error("self-update is not built yet");
}

}  // namespace update
