#include "cli/io.h"

#include <cstdlib>
#include <iostream>

#include "platform/secret_prompt.h"

namespace cli {

Io ProcessIo() {
  return Io{std::cout, std::cerr,
            [](const std::string& name) -> std::string {
              const char* v = std::getenv(name.c_str());
              return v == nullptr ? "" : v;
            },
            {},
            [](const std::string& prompt) -> std::optional<std::string> {
              bool shown = false;
              auto line = platform::ReadSecretLine([&] {
                std::cerr << prompt << std::flush;
                shown = true;
              });
              if (shown) std::cerr << "\n" << std::flush;  // the typed Enter was not echoed
              return line;
            }};
}

}  // namespace cli
