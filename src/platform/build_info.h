#pragma once

namespace platform {

// The short names of the operating system and architecture this build runs on.
const char* OSName();
const char* ArchName();

}  // namespace platform
