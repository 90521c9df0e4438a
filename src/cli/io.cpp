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
              if (!platform::StdinIsTerminal()) return std::nullopt;
              std::cerr << prompt << std::flush;
              auto line = platform::ReadSecretLine();
              std::cerr << "\n" << std::flush;  // the typed Enter was not echoed
              return line;
            }};
}

}  // namespace cli
