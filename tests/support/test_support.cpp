/*
 * Starts a fake instance on the sample data and runs the program, either in-process or, on POSIX,
 * as a real process. In-process runs all pass through one function that captures both streams in
 * string buffers and answers environment lookups from a map. A run of the built binary to its end
 * goes through the shell, while a background one is forked and keeps its pid until it has been
 * reaped; the pid thus tells the other methods whether there is still a child to signal, wait for
 * or kill.
 */
#include "support/test_support.h"

#include <stdexcept>

#include "platform/os.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

#include <cstdlib>

#include <cstdio>
#include <fstream>
#include <map>
#include <thread>

#include "cli/app.h"
#include "datagen.h"
#include "fake_instance.h"
#include "real_columns.h"
#include "support/records.h"

namespace testsupport {

std::string SourcePath(const std::string& relative) { return std::string(TAVRINE_SOURCE_DIR) + "/" + relative; }

// A file that cannot be opened gives an empty string, the same as an empty file; binary mode keeps
// line endings as they are.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

std::unique_ptr<fake::FakeInstance> StartSampleInstance(fake::Config config, bool tls) {
  if (config.dataDir.empty()) config.dataDir = SourcePath("samples/instance");
  if (tls) {
    config.certFile = TEST_CERT_FILE;
    config.keyFile = TEST_KEY_FILE;
  }
  auto inst = std::make_unique<fake::FakeInstance>(config);
  std::string error;
  if (!inst->Start(&error)) {
    std::fprintf(stderr, "fake instance: %s\n", error.c_str());
    return nullptr;
  }
  return inst;
}

void AddCreateDefinitions(fake::FakeInstance& instance) {
  // The rows go onto a copy of the table, which SetTable then puts back whole.
  auto logic = instance.Tables().at("sys_hub_flow_logic_definition");
  logic.push_back({{"sys_id", "eaeb040687210300e6c2c88fc0e3ec89"}, {"name", "Do the following until"}});
  logic.push_back({{"sys_id", "fdb2541473031300b61e66476bf6a70e"}, {"name", "Wait for a duration of time"}});
  logic.push_back({{"sys_id", "35d60003e6022010a5e40cdd1254dd23"}, {"name", "Top Level Catch"}});
  instance.SetTable("sys_hub_flow_logic_definition", logic);
  auto actions = instance.Tables().at("sys_hub_action_type_definition");
  actions.push_back(
      {{"sys_id", "b7c1d2e3f4a5b6c7d8e9f0a1b2c3d4e5"}, {"name", "Send Email"}, {"internal_name", "send_email"}});
  instance.SetTable("sys_hub_action_type_definition", actions);
}

std::vector<std::string> FieldsThatAreNotColumns(const std::vector<fake::LoggedRequest>& writes) {
  std::vector<std::string> out;
  static const std::string kTablePath = "/api/now/table/";
  for (const auto& w : writes) {
    const size_t at = w.path.find(kTablePath);
    if (at == std::string::npos || w.body.empty()) continue;
    // What follows the prefix up to the next slash is the table: sys_hub_flow/ab12 gives
    // sys_hub_flow, and without a slash all of it is kept.
    std::string table = w.path.substr(at + kTablePath.size());
    table = table.substr(0, table.find('/'));
    const auto* columns = fake::RealColumns(table);
    // With exceptions off, a malformed body parses to a discarded value, which is no object and is
    // skipped below.
    const auto body = nlohmann::json::parse(w.body, nullptr, false);
    if (!body.is_object()) continue;
    for (auto it = body.begin(); it != body.end(); ++it) {
      // A null column list makes every field of the body count as unknown.
      if (columns == nullptr || columns->count(it.key()) == 0) out.push_back(table + "." + it.key());
    }
  }
  return out;
}

std::string WriteTempYAML(const std::string& text, const std::string& prefix) {
  std::error_code ec;
  platform::File file = platform::File::CreateTemp("", prefix, ".yaml", ec);
  if (!ec) file.Write(text, ec);
  if (ec) throw std::runtime_error("temporary file: " + ec.message());
  return file.Path();
}

sn::ClientOptions TestClientOptions() {
  sn::ClientOptions o;
  o.http.caFile = TEST_CERT_FILE;
  o.retryWait = [](std::chrono::seconds) {};
  return o;
}

namespace {
RunResult runCli(const std::vector<std::string>& args, const std::vector<std::pair<std::string, std::string>>& env,
                 const int* terminalColumns, const std::function<void(cli::Io&)>& adjust = nullptr) {
  std::ostringstream out, err;
  // A name given twice keeps its first value, since the map's range constructor does not
  // overwrite.
  std::map<std::string, std::string> vars(env.begin(), env.end());
  cli::Io io{out, err,
             [vars](const std::string& name) {
               auto it = vars.find(name);
               return it == vars.end() ? std::string() : it->second;
             },
             TestClientOptions()};
  if (terminalColumns != nullptr) {
    io.errIsTerminal = true;
    // The width is copied into the callback, which therefore does not rely on the caller's
    // pointer.
    io.errColumns = [columns = *terminalColumns] { return columns; };
  }
  // Runs last, so it can override everything set above.
  if (adjust) adjust(io);
  std::vector<std::string> argv{"tavrine"};
  argv.insert(argv.end(), args.begin(), args.end());
  RunResult r;
  r.code = cli::Run(argv, io);
  r.out = out.str();
  r.err = err.str();
  return r;
}
}  // namespace

RunResult RunCli(const std::vector<std::string>& args, const std::vector<std::pair<std::string, std::string>>& env) {
  return runCli(args, env, nullptr);
}

RunResult RunCliWith(const std::function<void(cli::Io&)>& adjust, const std::vector<std::string>& args,
                     const std::vector<std::pair<std::string, std::string>>& env) {
  return runCli(args, env, nullptr, adjust);
}

RunResult RunCliOnTerminal(int columns, const std::vector<std::string>& args,
                           const std::vector<std::pair<std::string, std::string>>& env) {
  return runCli(args, env, &columns);
}

#ifndef _WIN32
RunResult RunBinary(const std::vector<std::string>& args, const std::string& envPrefix) {
  // The prefix goes to the shell unquoted so that its assignments take effect; only the arguments
  // are quoted.
  std::string cmd = envPrefix + " " + TAVRINE_BINARY;
  for (const auto& a : args) {
    std::string q = "'";
    // A quote inside an argument closes the quoted text, adds an escaped quote and opens it again:
    // it's becomes 'it'\''s'.
    for (char c : a) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    cmd += " " + q + "'";
  }
  char errPath[] = "/tmp/tavrine-test-err-XXXXXX";
  const int fd = mkstemp(errPath);
  if (fd >= 0) close(fd);
  cmd += " 2>" + std::string(errPath) + " </dev/null";
  RunResult r;
  FILE* p = popen(cmd.c_str(), "r");
  if (p == nullptr) return r;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  const int status = pclose(p);
  // A status that is not a normal exit becomes -1.
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.err = ReadFile(errPath);
  std::remove(errPath);
  return r;
}

#endif

}  // namespace testsupport

namespace testsupport {

std::string Compress(const std::string& text, int members) { return datagen::CompressBase64Gzip(text, members); }

#ifndef _WIN32
BinaryProcess::BinaryProcess(const std::vector<std::string>& args) {
  char outPath[] = "/tmp/tavrine-proc-out-XXXXXX";
  char errPath[] = "/tmp/tavrine-proc-err-XXXXXX";
  const int outFd = mkstemp(outPath);
  const int errFd = mkstemp(errPath);
  outPath_ = outPath;
  errPath_ = errPath;
  // pid_ stays -1 here, which turns the other methods' process calls off.
  if (outFd < 0 || errFd < 0) return;
  std::vector<char*> argv{const_cast<char*>("tavrine")};
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_ = fork();
  if (pid_ == 0) {
    dup2(outFd, STDOUT_FILENO);
    dup2(errFd, STDERR_FILENO);
    execv(TAVRINE_BINARY, argv.data());
    // Reached only when execv fails; _exit ends the child without running the exit handlers or
    // flushing the stream buffers that fork copied from the test program.
    _exit(127);
  }
  close(outFd);
  close(errFd);
}

BinaryProcess::~BinaryProcess() {
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  std::remove(outPath_.c_str());
  std::remove(errPath_.c_str());
}

// The check matters: kill with pid -1 would signal every process the user may reach.
bool BinaryProcess::Signal(int sig) const { return pid_ > 0 && kill(pid_, sig) == 0; }

std::optional<int> BinaryProcess::WaitForExit(std::chrono::milliseconds limit) {
  if (pid_ <= 0) return std::nullopt;
  const auto deadline = std::chrono::steady_clock::now() + limit;
  int status = 0;
  // Zero means the child is still running, so this polls every 10 ms until it ends or the deadline
  // passes.
  while (waitpid(pid_, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;  // killed by the destructor
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // The child is reaped and the system may reuse its pid, so the destructor must not kill it.
  pid_ = -1;
  if (!WIFEXITED(status)) return std::nullopt;
  return WEXITSTATUS(status);
}

#endif

std::string BinaryProcess::Out() const { return ReadFile(outPath_); }
std::string BinaryProcess::Err() const { return ReadFile(errPath_); }

}  // namespace testsupport
