#pragma once

#ifdef _WIN32
namespace platform::detail {

// The console control handler the watcher registers: true when the event
// (Ctrl+C, Ctrl+Break, closing the console) is taken as the interrupt, false
// for the second one, which the default handler then ends the process for.
bool OnConsoleEvent(unsigned long type);

}  // namespace platform::detail
#endif
