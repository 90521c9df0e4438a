#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "cli/io.h"
#include "fake_config.h"
#include "sn/client.h"

namespace testsupport {

inline constexpr const char* kFlow1 = "5f2e8c1a9b3d4e7f8a6b1c2d3e4f5a60";
inline constexpr const char* kFlow2 = "3e4f5a6b7c8d9e0f1a2b3c4d5e6f7a8b";

std::string SourcePath(const std::string& relative);
std::string ReadFile(const std::string& path);

#ifdef _WIN32
// The Windows test build's fake instance speaks plain HTTP only (its
// cpp-httplib is built without OpenSSL); tests of TLS skip with this reason.
inline constexpr const char* kNoTlsServer = "no TLS test server in the Windows build (cpp-httplib without OpenSSL)";
#endif

// A fake instance serving the bundled sample data; TLS when asked.
std::unique_ptr<fake::FakeInstance> StartSampleInstance(fake::Config config = {}, bool tls = false);

// Gives the sample instance the definitions a real instance has and the
// samples lack (three flow-logic definitions and the Send Email action), so
// that exports of every step type can be created on it.
void AddCreateDefinitions(fake::FakeInstance& instance);

// The fields of Table API writes that are not columns of their table on a
// real instance ("sys_hub_trigger_instance.table"), for the tables whose
// columns are known; a real instance would drop them without an error.
std::vector<std::string> FieldsThatAreNotColumns(const std::vector<fake::LoggedRequest>& writes);

// Writes `text` to a new temporary .yaml file (its name starting with
// `prefix`) and gives its path; the file is left for the system to clear.
std::string WriteTempYAML(const std::string& text, const std::string& prefix = "tavrine-test-");

// Client options for tests: no real waits, the test CA trusted.
sn::ClientOptions TestClientOptions();

// Runs the program in-process with captured streams and a fixed environment.
struct RunResult {
  int code = 0;
  std::string out;
  std::string err;
};
RunResult RunCli(const std::vector<std::string>& args,
                 const std::vector<std::pair<std::string, std::string>>& env = {});
// As RunCli, with the process's outside world changed by `adjust` first
// (which streams are terminals, the progress interval).
RunResult RunCliWith(const std::function<void(cli::Io&)>& adjust, const std::vector<std::string>& args,
                     const std::vector<std::pair<std::string, std::string>>& env = {});
// As RunCli, with standard error a terminal `columns` wide (0: it does not say).
RunResult RunCliOnTerminal(int columns, const std::vector<std::string>& args,
                           const std::vector<std::pair<std::string, std::string>>& env = {});

// Runs the built binary as a process; standard input is empty.
RunResult RunBinary(const std::vector<std::string>& args, const std::string& envPrefix = "");

// The built binary running in the background, for tests that signal it (on
// Windows, SIGINT and SIGTERM arrive as Ctrl+Break in its console); its
// standard output and error go to temporary files, removed with the object.
class BinaryProcess {
 public:
  explicit BinaryProcess(const std::vector<std::string>& args);
  ~BinaryProcess();
  BinaryProcess(const BinaryProcess&) = delete;
  BinaryProcess& operator=(const BinaryProcess&) = delete;

  // False when the signal could not be sent.
  bool Signal(int sig) const;
  // The exit code once the process ends within `limit`; nothing (and the
  // process killed) when it does not, or when a signal ended it.
  std::optional<int> WaitForExit(std::chrono::milliseconds limit);
  std::string Out() const;
  std::string Err() const;

 private:
#ifdef _WIN32
  void* process_ = nullptr;  // the process handle
  unsigned long processId_ = 0;
#else
  int pid_ = -1;
#endif
  std::string outPath_, errPath_;
};

}  // namespace testsupport
