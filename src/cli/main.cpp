#include <iostream>

#include "cli/app.h"
#include "platform/interrupt.h"

int main(int argc, char** argv) {
  platform::IgnoreBrokenPipe();
  std::ios::sync_with_stdio(false);
  cli::Io io = cli::ProcessIo();
  const int code = cli::Run(std::vector<std::string>(argv, argv + argc), io);
  std::cout.flush();
  std::cerr.flush();
  return code;
}
