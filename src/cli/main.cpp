/*
 * Prepares the process, runs the command over the real streams, then flushes them before returning
 * its exit code.
 */
#include <iostream>

#include "cli/app.h"
#include "platform/console.h"
#include "platform/interrupt.h"

int main(int argc, char** argv) {
  platform::IgnoreBrokenPipe();
  platform::PrepareConsole();
  std::ios::sync_with_stdio(false);
  cli::Io io = cli::ProcessIo();
  const int code = cli::Run(platform::CommandLineArguments(argc, argv), io);
  std::cout.flush();
  std::cerr.flush();
  return code;
}
