#include "cli/io.h"

#include <cstdlib>
#include <iostream>

namespace cli {

Io ProcessIo() {
  return Io{std::cout, std::cerr,
            [](const std::string& name) -> std::string {
              const char* v = std::getenv(name.c_str());
              return v == nullptr ? "" : v;
            },
            {}};
}

}  // namespace cli
