// What reaches the user's streams: document text shown escaped, and output
// that could not be written reported as a failure.
#ifndef _WIN32
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#endif
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <streambuf>

#include "cli/app.h"
#include "cli/options.h"
#include "fake_instance.h"
#include "support/test_support.h"

#ifndef _WIN32
// POSIX leaves this declaration to the program; runWithStdout hands it to posix_spawn so that the
// child inherits the test's environment.
extern char** environ;
#endif

namespace {

// Scratch directory deleted with its contents at the end of the scope. The name joins process id
// and test name, so tests running in parallel processes do not share one. Construct it inside a
// running test: current_test_info() is null elsewhere.
struct TempDir {
  std::filesystem::path path;
  TempDir() {
    path = std::filesystem::temp_directory_path() / ("tavrine-output-" + std::to_string(::getpid()) + "-" +
                                                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(path);
  }
  ~TempDir() { std::filesystem::remove_all(path); }
  // Binary mode keeps the bytes as given, and the temporary stream is closed at the end of its
  // statement, so the file is complete before its path is returned. A repeated name overwrites the
  // earlier file.
  std::string file(const std::string& name, const std::string& text) const {
    const auto p = path / name;
    std::ofstream(p, std::ios::binary) << text;
    return p.string();
  }
};

TEST(ValidateReportTest, DocumentTextIsShownEscaped) {
  TempDir dir;
  // YAML escapes put ESC, BEL and the C1 CSI into a step id that an error lists.
  const std::string path = dir.file("bad.yaml", R"(name: Demo
trigger: {type: daily}
stages: [{label: A, value: a, steps: [missing]}]
steps:
  - id: "x\e]0;owned\a\e[31mred\u009b"
    action: log
)");
  // The second run leaves colour at its default, so escaping is checked apart from the colour
  // setting.
  for (const std::vector<std::string>& color : {std::vector<std::string>{"--no-color"}, std::vector<std::string>{}}) {
    std::vector<std::string> args{"--validate", path};
    args.insert(args.end(), color.begin(), color.end());
    auto r = testsupport::RunCli(args);
    EXPECT_EQ(r.code, 1);
    EXPECT_NE(r.err.find("available IDs: x\\x1b]0;owned\\a\\x1b[31mred\\u009b\n"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find("\x07"), std::string::npos);
    // ESC is searched for together with its bracket, since a lone ESC would also match a colour
    // sequence of the program's own.
    EXPECT_EQ(r.err.find("\x1b]"), std::string::npos);
    // C2 9B is the UTF-8 form of U+009B.
    EXPECT_EQ(r.err.find("\xc2\x9b"), std::string::npos);
  }
  // A syntax error that quotes the document's bytes.
  const std::string broken = dir.file("broken.yaml", "name: \"a\x1b[2J\n  - [\n");
  // With --no-color no ESC is due at all, so here a single one anywhere fails the test.
  auto r = testsupport::RunCli({"--validate", broken, "--no-color"});
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err.find('\x1b'), std::string::npos) << r.err;
}

// A stream whose every write fails, as a full disk would make it.
struct FullDisk : std::streambuf {
  // The buffer has no put area, so each character written ends up here; returning eof makes the
  // ostream set badbit.
  int_type overflow(int_type) override { return traits_type::eof(); }
};

TEST(WriteFailureTest, EveryCommandReportsIt) {
  TempDir dir;
  const std::string valid = dir.file("ok.yaml", "name: Demo\ntrigger: {type: daily}\nsteps: [{action: log}]\n");
  // An invalid document exits with 1 even when its report is written, so the exit code alone
  // proves little for such a command; the message compared below does.
  const std::vector<std::vector<std::string>> commands = {
      {"--init"},
      {"--version"},
      {"--validate", valid, "--output", "json"},
      {"--validate", dir.file("bad.yaml", "name: [\n"), "--output", "json"},
      {"--instance", "http://127.0.0.1:1", "--sys-id", "ABC", "--output", "json"},
  };
  // Covers both wordings: the reason supplied by outFailure, and the general text when that
  // callback is not set.
  for (const bool knownReason : {true, false}) {
    for (const auto& command : commands) {
      // Built anew for each command because a stream's badbit stays set. The buffer comes first,
      // as the ostream keeps a pointer to it.
      FullDisk full;
      std::ostream out(&full);
      std::ostringstream err;
      cli::Io io{out, err, [](const std::string&) { return std::string(); }, testsupport::TestClientOptions()};
      if (knownReason) io.outFailure = [] { return std::string("No space left on device"); };
      std::vector<std::string> argv{"tavrine"};
      argv.insert(argv.end(), command.begin(), command.end());
      EXPECT_EQ(cli::Run(argv, io), 1) << command[0];
      const std::string reason = knownReason ? "No space left on device" : "the output stream failed";
      const std::string tail = "Error: write output: " + reason + "\n";
      // Must stop the test on failure: with a shorter text the unsigned subtraction below would
      // wrap and substr would throw.
      ASSERT_GE(err.str().size(), tail.size()) << command[0];
      EXPECT_EQ(err.str().substr(err.str().size() - tail.size()), tail) << command[0];
    }
  }
  // Nothing written to standard output, nothing to report.
  std::ostringstream out, err;
  cli::Io io{out, err, [](const std::string&) { return std::string(); }, {}};
  EXPECT_EQ(cli::Run({"tavrine"}, io), 1);
  // An exact match, so a write error added after the usage text would fail it.
  EXPECT_EQ(err.str(), cli::kUsageText);
}

#ifndef _WIN32
// A full disk (/dev/full), a pipe without a reader and a closed standard
// output, given to the program as Unix file descriptors.

// Runs the built program with standard output on `stdoutFd` (closed when -1);
// standard error is collected.
testsupport::RunResult runWithStdout(int stdoutFd, const std::vector<std::string>& args) {
  // A writable array, since mkstemp replaces the X's in place. The descriptor is closed at once
  // because the child reopens the file by name.
  char errPath[] = "/tmp/tavrine-test-err-XXXXXX";
  const int errFd = mkstemp(errPath);
  if (errFd >= 0) close(errFd);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // These actions take effect in the child, in the order added; the test's own standard output is
  // untouched.
  if (stdoutFd >= 0) {
    posix_spawn_file_actions_adddup2(&actions, stdoutFd, STDOUT_FILENO);
  } else {
    posix_spawn_file_actions_addclose(&actions, STDOUT_FILENO);
  }
  // The file exists already, so there is no O_CREAT and the mode of 0 goes unused. Each open lands
  // on the descriptor named, which leaves a closed standard output closed.
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath, O_WRONLY | O_TRUNC, 0);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  std::vector<std::string> all{TAVRINE_BINARY};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // The pointers lead into the strings of `all`, so it must be filled before this loop and outlive
  // the spawn. The null pointer ends the list.
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  testsupport::RunResult r;
  pid_t pid = 0;
  const bool started = posix_spawn(&pid, TAVRINE_BINARY, &actions, nullptr, argv.data(), environ) == 0;
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  // -1 covers a failed start, a failed wait and death by signal, so it cannot be mistaken for an
  // exit code. Waiting first also means the error file is complete when it is read.
  r.code = started && waitpid(pid, &status, 0) == pid && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.err = testsupport::ReadFile(errPath);
  std::remove(errPath);
  return r;
}

TEST(WriteFailureTest, FullDiskThroughTheBinary) {
  auto inst = testsupport::StartSampleInstance();
  ASSERT_TRUE(inst);
  TempDir dir;
  const std::vector<std::string> show{"--instance", inst->BaseURL(), "--sys-id", testsupport::kFlow1,
                                      "--user",     "admin",         "--pass",   "admin"};
  // Copies the shared connection arguments and appends the output choice, so `show` stays
  // unchanged for the next call.
  auto with = [&](std::vector<std::string> extra) {
    std::vector<std::string> a = show;
    a.insert(a.end(), extra.begin(), extra.end());
    return a;
  };
  const std::vector<std::vector<std::string>> commands = {
      {"--init"},
      {"--version"},
      {"--validate", dir.file("ok.yaml", "name: Demo\ntrigger: {type: daily}\nsteps: [{action: log}]\n"), "--output",
       "json"},
      with({"--no-color"}),
      with({"--format", "yaml"}),
      with({"--output", "json"}),
  };
  // This device opens normally but fails every write with ENOSPC. One descriptor serves all the
  // runs, as each child gets a duplicate.
  const int full = open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  for (const auto& command : commands) {
    auto r = runWithStdout(full, command);
    EXPECT_EQ(r.code, 1) << command.back() << "\n" << r.err;
    const std::string tail = "Error: write output: No space left on device\n";
    ASSERT_GE(r.err.size(), tail.size()) << r.err;
    EXPECT_EQ(r.err.substr(r.err.size() - tail.size()), tail);
  }
  close(full);
}

// --diff's trouble is 2 whatever it found, so a comparison it could not
// write never reads as "the flows differ".
TEST(WriteFailureTest, ADiffThatCannotBeWrittenIsTrouble) {
  TempDir dir;
  const std::string a = dir.file("a.yaml", "name: Demo\ntrigger: {type: daily}\nsteps: [{action: log}]\n");
  const std::string b = dir.file("b.yaml", "name: Demo 2\ntrigger: {type: daily}\nsteps: [{action: log}]\n");
  const int full = open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  // An equal pair and a pair differing in name: both must end in 2.
  for (const auto& sides : {std::vector<std::string>{a, a}, std::vector<std::string>{a, b}}) {
    auto r = runWithStdout(full, {"--diff", sides[0], sides[1]});
    EXPECT_EQ(r.code, 2) << r.err;
    EXPECT_NE(r.err.find("Error: write output: No space left on device\n"), std::string::npos) << r.err;
  }
  close(full);
}

TEST(WriteFailureTest, ClosedPipeAndClosedStdout) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  // Must happen before the child starts; while a reader is open, a short write to the pipe would
  // succeed.
  close(fds[0]);  // nobody reads: every write fails with a broken pipe
  auto piped = runWithStdout(fds[1], {"--init"});
  close(fds[1]);
  // Exit code 1 also shows that SIGPIPE did not kill the program, which runWithStdout would return
  // as -1.
  EXPECT_EQ(piped.code, 1);
  EXPECT_EQ(piped.err, "Error: write output: Broken pipe\n");

  auto closed = runWithStdout(-1, {"--version"});
  EXPECT_EQ(closed.code, 1);
  // rfind with position 0 tests for a prefix; the system's reason after it is left open.
  EXPECT_EQ(closed.err.rfind("Error: write output: ", 0), 0u) << closed.err;
}

#endif

}  // namespace
