#include "platform/http_library.h"

// The build links libcurl: it is there whenever the program runs.
namespace platform {

std::string HttpLibraryError() { return {}; }

}  // namespace platform
