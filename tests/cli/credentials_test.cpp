// Where the show command's instance and credentials come from: options,
// environment, or a password typed at the terminal.
#ifndef _WIN32
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>
#endif

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <optional>
#include <sstream>

#include "cli/app.h"
#include "fake_instance.h"
#include "support/test_support.h"

namespace {

using testsupport::kFlow1;

// `prompts` gains an entry only when `run` was given an answer, so an empty list can also mean
// there was no terminal.
struct Outcome {
  int code = 0;
  std::string out, err;
  std::vector<std::string> prompts;  // what the password prompt was asked to show
};

// Runs the program in-process; `typed` is what the terminal answers to a
// password prompt, nothing meaning standard input is no terminal.
Outcome run(const std::vector<std::string>& args, const std::map<std::string, std::string>& env,
            std::optional<std::string> typed = std::nullopt) {
  std::ostringstream out, err;
  Outcome o;
  // The program's environment is only the map passed in. A name absent from it reads as an empty
  // string, so unset and empty look the same here.
  cli::Io io{out, err,
             [env](const std::string& name) {
               auto it = env.find(name);
               return it == env.end() ? std::string() : it->second;
             },
             testsupport::TestClientOptions()};
  // The early return comes before the prompt is recorded. An empty string in `typed` still counts
  // as an answer, unlike nullopt.
  io.askSecret = [&o, typed](const std::string& prompt) -> std::optional<std::string> {
    if (!typed) return std::nullopt;
    o.prompts.push_back(prompt);
    return typed;
  };
  std::vector<std::string> argv{"tavrine"};
  argv.insert(argv.end(), args.begin(), args.end());
  o.code = cli::Run(argv, io);
  o.out = out.str();
  o.err = err.str();
  return o;
}

class CredentialsTest : public ::testing::Test {
 protected:
  // Each test gets its own instance that expects pw-1. The assertion has to precede `Port()`,
  // which would otherwise be called through a null pointer.
  void SetUp() override {
    fake::Config c;
    c.password = "pw-1";
    instance_ = testsupport::StartSampleInstance(c);
    ASSERT_NE(instance_, nullptr);
    url_ = "http://127.0.0.1:" + std::to_string(instance_->Port());
  }
  // The Authorization headers the instance saw, in order.
  std::vector<std::string> authorizations() const {
    // No test here clears the request log between runs, so a later call also returns the headers
    // of earlier runs in the same test.
    std::vector<std::string> out;
    for (const auto& r : instance_->Requests()) out.push_back(r.authorization);
    return out;
  }
  std::unique_ptr<fake::FakeInstance> instance_;
  std::string url_;
};

// Tied to the password set in `SetUp` and the user admin; change either and this header must be
// encoded again.
const std::string kBasicAdmin = "Basic YWRtaW46cHctMQ==";  // admin:pw-1

TEST_F(CredentialsTest, EnvironmentSuppliesInstanceAndUserAndOptionsWin) {
  auto fromEnv = run({"--sys-id", kFlow1, "--output", "json"},
                     {{"SN_INSTANCE", url_}, {"SN_USER", "admin"}, {"SN_PASSWORD", "pw-1"}});
  EXPECT_EQ(fromEnv.code, 0) << fromEnv.out;
  // `rfind` with position 0 can match only at the start, so this is a prefix test: the output must
  // open with a JSON object.
  EXPECT_EQ(fromEnv.out.rfind("{\n", 0), 0u);
  for (const auto& a : authorizations()) EXPECT_EQ(a, kBasicAdmin);

  // Options beat the variables: a wrong SN_INSTANCE and SN_USER are not used.
  auto options = run({"--instance", url_, "--user", "admin", "--sys-id", kFlow1, "--output", "json"},
                     {{"SN_INSTANCE", "http://127.0.0.1:1"}, {"SN_USER", "nobody"}, {"SN_PASSWORD", "pw-1"}});
  // The password still comes from SN_PASSWORD, since no --pass is given: each setting is resolved
  // by itself, and options and variables can mix.
  EXPECT_EQ(options.code, 0) << options.out;
  for (const auto& a : authorizations()) EXPECT_EQ(a, kBasicAdmin);
}

TEST_F(CredentialsTest, BasicOptionsWinOverOAuthFromTheEnvironment) {
  const std::map<std::string, std::string> oauthEnv{{"SN_CLIENT_ID", "wrong-id"}, {"SN_CLIENT_SECRET", "wrong-secret"}};
  auto r =
      run({"--instance", url_, "--user", "admin", "--pass", "pw-1", "--sys-id", kFlow1, "--output", "json"}, oauthEnv);
  EXPECT_EQ(r.code, 0) << r.out;
  for (const auto& a : authorizations()) EXPECT_EQ(a, kBasicAdmin);

  // OAuth2 options still win over Basic options, as before.
  auto oauth = run({"--instance", url_, "--client-id", "tavrine-client", "--client-secret", "tavrine-secret", "--user",
                    "admin", "--pass", "wrong", "--sys-id", kFlow1, "--output", "json"},
                   {});
  // The --pass value is wrong on purpose, so success cannot have come from Basic.
  EXPECT_EQ(oauth.code, 0) << oauth.out;
  // Only the last header is checked, because the log still starts with the Basic ones from the
  // first run.
  EXPECT_EQ(authorizations().back().rfind("Bearer ", 0), 0u);

  // Environment against environment: OAuth2 wins, as before.
  auto envOnly = run({"--instance", url_, "--sys-id", kFlow1, "--output", "json"},
                     {{"SN_CLIENT_ID", "wrong-id"}, {"SN_USER", "admin"}, {"SN_PASSWORD", "pw-1"}});
  // OAuth2 is chosen on the client id alone, before the pair is known to be complete. The missing
  // secret is therefore an error, not a fall back to the user and password that are both set. With
  // JSON output the error goes to standard output.
  EXPECT_EQ(envOnly.out, "{\"error\":\"both --client-id and --client-secret are required for OAuth2\"}\n");
}

TEST_F(CredentialsTest, SetAsideOAuthIsNamedInTheError) {
  // Each case gives one half of the Basic pair as an option and OAuth2 settings in the
  // environment. That half is enough to set OAuth2 aside, even when its pair is complete as in the
  // second case, and the message must name the source of every setting.
  struct Case {
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
    std::string message;
  } cases[] = {
      {{"--user", "admin"},
       {{"SN_CLIENT_ID", "id"}},
       "password required via --pass flag or SN_PASSWORD environment variable\n"
       "(user from --user, no password, client id from SN_CLIENT_ID, no client secret: "
       "--user/--pass given as options win over OAuth2 settings from the environment)"},
      {{"--pass", "pw-1"},
       {{"SN_CLIENT_ID", "id"}, {"SN_CLIENT_SECRET", "secret"}},
       "authentication required. Provide either:\n"
       "  OAuth2: --client-id + --client-secret (or SN_CLIENT_ID + SN_CLIENT_SECRET env vars)\n"
       "  Basic:  --user + --pass (or SN_PASSWORD env var)\n"
       "(no user, password from --pass, client id from SN_CLIENT_ID, client secret from SN_CLIENT_SECRET: "
       "--user/--pass given as options win over OAuth2 settings from the environment)"},
  };
  for (const auto& c : cases) {
    auto args = c.args;
    args.insert(args.end(), {"--instance", url_, "--sys-id", kFlow1});
    auto r = run(args, c.env);
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.err, "Error: " + c.message + "\n");
    // The log is shared by both cases, so this also shows that neither run reached the instance
    // before failing.
    EXPECT_TRUE(instance_->Requests().empty());
  }
}

TEST_F(CredentialsTest, MissingPasswordIsAskedForOnATerminal) {
  auto r = run({"--instance", url_ + "/", "--user", "admin", "--sys-id", kFlow1, "--output", "json"}, {},
               std::string("pw-1"));
  EXPECT_EQ(r.code, 0) << r.out;
  // The URL was passed with a trailing slash, yet the prompt shows it without one. Comparing the
  // whole vector also checks that the question is asked exactly once.
  EXPECT_EQ(r.prompts, std::vector<std::string>{"Password for admin@" + url_ + ": "});
  for (const auto& a : authorizations()) EXPECT_EQ(a, kBasicAdmin);

  // A password from --pass or SN_PASSWORD is never asked for.
  auto given = run({"--instance", url_, "--user", "admin", "--sys-id", kFlow1, "--output", "json"},
                   {{"SN_PASSWORD", "pw-1"}}, std::string("other"));
  // The terminal would answer "other", which the instance does not accept, so success means
  // SN_PASSWORD was used.
  EXPECT_EQ(given.code, 0);
  EXPECT_TRUE(given.prompts.empty());

  // An empty answer is no password.
  auto empty = run({"--instance", url_, "--user", "admin", "--sys-id", kFlow1}, {}, std::string());
  // The answer is present but empty, and must end in the same error as having no terminal.
  EXPECT_EQ(empty.code, 1);
  EXPECT_EQ(empty.err, "Error: password required via --pass flag or SN_PASSWORD environment variable\n");
}

TEST_F(CredentialsTest, WithoutATerminalTheErrorStays) {
  // Runs the built binary, which sees the real environment, so variables that could supply a
  // password or select OAuth2 are removed first. SN_INSTANCE and SN_USER may stay, because the
  // options beat them.
  auto r = testsupport::RunBinary({"--instance", url_, "--user", "admin", "--sys-id", kFlow1},
                                  "env -u SN_PASSWORD -u SN_CLIENT_ID -u SN_CLIENT_SECRET");
  EXPECT_EQ(r.code, 1);
  EXPECT_EQ(r.err, "Error: password required via --pass flag or SN_PASSWORD environment variable\n");
  EXPECT_EQ(r.out, "");
  EXPECT_TRUE(instance_->Requests().empty());
}

#ifndef _WIN32
// The real program on a pseudo-terminal (Unix only): the prompt appears, what is typed is
// not echoed, and the terminal gets its echo back.
class PasswordPromptPtyTest : public CredentialsTest {
 protected:
  // A `code` of -1 means the program never exited normally: the fork failed or a signal ended it.
  struct Session {
    int code = -1;
    std::string screen;  // everything the program wrote to the terminal
    bool echoAfter = false;
  };

  // Starts the binary on a new terminal, collects its output, types `typed` once when the prompt
  // shows, then reads the echo flag and the exit status.
  Session runOnPty(const std::string& typed) {
    Session s;
    int master = -1;
    const std::string home = ::testing::TempDir();
    // The child gets the new terminal as its standard input, output and error; the parent keeps
    // the master end, where it reads the screen and writes keystrokes.
    const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    if (pid == 0) {
      const std::string homeVar = "HOME=" + home;
      char* const argv[] = {const_cast<char*>(TAVRINE_BINARY), const_cast<char*>("--instance"),
                            const_cast<char*>(url_.c_str()),   const_cast<char*>("--user"),
                            const_cast<char*>("admin"),        const_cast<char*>("--sys-id"),
                            const_cast<char*>(kFlow1),         const_cast<char*>("--output"),
                            const_cast<char*>("json"),         nullptr};
      // The environment is just PATH and HOME, so no SN_ variable of the caller can replace the
      // prompt.
      char* const envp[] = {const_cast<char*>("PATH=/usr/bin:/bin"), const_cast<char*>(homeVar.c_str()), nullptr};
      execve(TAVRINE_BINARY, argv, envp);
      // Reached only if `execve` fails. `_exit` keeps the forked copy from running the test
      // program's exit handlers, and 127 then shows up as the code.
      _exit(127);
    }
    if (pid < 0) return s;
    bool sent = false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (std::chrono::steady_clock::now() < deadline) {
      // The 100 ms timeout lets the loop check its deadline even while the program is silent.
      pollfd p{master, POLLIN, 0};
      if (poll(&p, 1, 100) > 0) {
        char buf[4096];
        const ssize_t n = read(master, buf, sizeof buf);
        if (n <= 0) break;  // the program ended and closed the terminal
        s.screen.append(buf, static_cast<size_t>(n));
      }
      // Searches everything read so far, because the prompt may arrive split over several reads;
      // `sent` keeps the answer from being typed twice.
      if (!sent && s.screen.find("Password for admin@" + url_ + ": ") != std::string::npos) {
        // Typed only after the prompt, when echo is already off.
        (void)!write(master, typed.data(), typed.size());
        sent = true;
      }
    }
    termios t{};
    // Must come before the master is closed. If the settings cannot be read, `echoAfter` stays
    // false and the tests fail.
    if (tcgetattr(master, &t) == 0) s.echoAfter = (t.c_lflag & ECHO) != 0;
    int status = 0;
    waitpid(pid, &status, 0);
    s.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    close(master);
    return s;
  }
};

TEST_F(PasswordPromptPtyTest, TypedPasswordIsUsedAndNotEchoed) {
  // A carriage return is what the Enter key sends.
  auto s = runOnPty("pw-1\r");
  EXPECT_EQ(s.code, 0) << s.screen;
  EXPECT_NE(s.screen.find("Password for admin@" + url_ + ": "), std::string::npos);
  // The screen holds all that the program wrote as well as any echo, so the password must appear
  // in neither.
  EXPECT_EQ(s.screen.find("pw-1"), std::string::npos) << s.screen;
  EXPECT_NE(s.screen.find("\"sys_id\""), std::string::npos);
  EXPECT_TRUE(s.echoAfter);
  for (const auto& a : authorizations()) EXPECT_EQ(a, kBasicAdmin);
}

TEST_F(PasswordPromptPtyTest, CtrlCAtThePromptGivesUpAndRestoresEcho) {
  // Byte 3 is what Ctrl-C sends; the two characters typed before it must not be taken as a
  // password.
  auto s = runOnPty("pw\x03");
  // Exit code 1 shows that the program ended by itself with the usual error; death by the
  // interrupt signal would give -1.
  EXPECT_EQ(s.code, 1) << s.screen;
  EXPECT_NE(s.screen.find("password required via --pass flag or SN_PASSWORD environment variable"), std::string::npos)
      << s.screen;
  EXPECT_TRUE(s.echoAfter);
  EXPECT_TRUE(instance_->Requests().empty());
}

#endif

}  // namespace
