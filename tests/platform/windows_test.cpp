// What differs on Windows: the console, Ctrl+C and Ctrl+Break, the home
// directory, the staged-file command that cmd.exe runs, and the program
// itself end to end against the golden files that the other builds share.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "fake_instance.h"
#include "platform/console.h"
#include "platform/interrupt.h"
#include "platform/interrupt_detail.h"
#include "platform/os.h"
#include "support/test_support.h"
#include "update/self_update_detail.h"
#include "update/settings.h"

namespace {

using testsupport::kFlow1;
using testsupport::kFlow2;

std::wstring widen(const std::string& s) {
  const int n = MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), nullptr, 0);
  std::wstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, s.data(), static_cast<int>(s.size()), out.data(), n);
  return out;
}

// Sets an environment variable for one test and puts the old value back.
class ScopedEnv {
 public:
  ScopedEnv(const wchar_t* name, const wchar_t* value) : name_(name) {
    wchar_t buf[32768];
    const DWORD n = GetEnvironmentVariableW(name, buf, 32768);
    if (n > 0 && n < 32768) old_ = std::wstring(buf, n);
    had_ = n > 0;
    SetEnvironmentVariableW(name, value);
  }
  ~ScopedEnv() { SetEnvironmentVariableW(name_.c_str(), had_ ? old_.c_str() : nullptr); }

 private:
  std::wstring name_, old_;
  bool had_ = false;
};

// A console for this process, which the test program does not get under ctest.
bool haveConsole() {
  static const bool have = [] {
    DWORD mode = 0;
    if (GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode) != 0) return true;
    if (AllocConsole() == 0 && GetLastError() != ERROR_ACCESS_DENIED) return false;
    // Standard handles that pointed nowhere now name the new console.
    const HANDLE out = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                   nullptr, OPEN_EXISTING, 0, nullptr);
    if (out == INVALID_HANDLE_VALUE) return false;
    SetStdHandle(STD_OUTPUT_HANDLE, out);
    return true;
  }();
  return have;
}

TEST(WindowsHomeDirTest, ComesFromTheUserProfile) {
  const struct {
    const wchar_t* profile;  // nullptr: unset
    std::string home;
    bool error;
  } cases[] = {
      {L"C:\\Users\\Ann Lee", "C:\\Users\\Ann Lee", false},
      {L"D:\\Profiles\\J\u00f6rg", "D:\\Profiles\\J\xc3\xb6rg", false},  // UTF-8 inside the program
      {nullptr, "", true},
  };
  for (const auto& c : cases) {
    ScopedEnv env(L"USERPROFILE", c.profile);
    ScopedEnv home(L"HOME", L"/not/the/home");  // a Unix-style HOME plays no part
    std::error_code ec;
    EXPECT_EQ(platform::HomeDir(ec), c.home);
    EXPECT_EQ(static_cast<bool>(ec), c.error);
  }
}

TEST(WindowsPathTest, JoinsWithBackslashes) {
  EXPECT_EQ(platform::JoinPath("C:\\Users\\Ann Lee", ".tavrine"), "C:\\Users\\Ann Lee\\.tavrine");
  EXPECT_EQ(platform::JoinPath("C:\\", "x"), "C:\\x");
  EXPECT_EQ(platform::JoinPath("C:/work/", "x"), "C:/work/x");
}

TEST(WindowsUpdateTest, StagedFileCommandQuotesPathsWithBackslashesAndSpaces) {
  const update::ReleasePlatform windows = update::ThisPlatform();
  EXPECT_EQ(windows.os, "windows");
  EXPECT_EQ(windows.arch, "amd64");
  EXPECT_EQ(windows.exeExt, ".exe");
  const struct {
    std::string executable;
    std::string command;
  } cases[] = {
      {"C:\\Tools\\tavrine.exe", R"(move /Y "C:\\Tools\\tavrine.exe.new.exe" "C:\\Tools\\tavrine.exe")"},
      {"C:\\Program Files\\tavrine\\tavrine.exe",
       R"(move /Y "C:\\Program Files\\tavrine\\tavrine.exe.new.exe" "C:\\Program Files\\tavrine\\tavrine.exe")"},
      {"D:\\a & b\\t (1).exe", R"(move /Y "D:\\a & b\\t (1).exe.new.exe" "D:\\a & b\\t (1).exe")"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(update::detail::renameCommand(c.executable + ".new.exe", c.executable, windows), c.command);
  }
}

// The printed command does its job when pasted into cmd.exe: the doubled
// backslashes are still one path, the quotes keep spaces and "&" in it.
TEST(WindowsUpdateTest, StagedFileCommandRunsInCmd) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "tavrine update & test (1)";
  std::filesystem::create_directories(dir);
  const std::string exe = (dir / "tavrine.exe").string();
  const std::string staged = exe + ".new.exe";
  std::ofstream(exe, std::ios::binary) << "old";
  std::ofstream(staged, std::ios::binary) << "new";

  const std::string command = update::detail::renameCommand(staged, exe, update::ThisPlatform());
  // /s: cmd runs what is between the outer quotes as it is.
  std::wstring line = L"cmd.exe /d /s /c \"" + widen(command) + L"\"";
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  ASSERT_TRUE(
      CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, CREATE_NO_WINDOW, nullptr, nullptr, &si, &pi));
  WaitForSingleObject(pi.hProcess, INFINITE);
  DWORD code = 1;
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  EXPECT_EQ(code, 0u) << command;
  EXPECT_EQ(testsupport::ReadFile(exe), "new");
  EXPECT_FALSE(std::filesystem::exists(staged));
  std::filesystem::remove_all(dir);
}

TEST(WindowsConsoleTest, OutputIsUtf8AndShowsEveryCharacter) {
  if (!haveConsole()) GTEST_SKIP() << "no console can be opened here";
  platform::PrepareConsole();
  EXPECT_EQ(GetConsoleOutputCP(), static_cast<UINT>(CP_UTF8));

  const HANDLE out = GetStdHandle(STD_OUTPUT_HANDLE);
  CONSOLE_SCREEN_BUFFER_INFO before{};
  ASSERT_TRUE(GetConsoleScreenBufferInfo(out, &before));
  // Written in two pieces that split "›" (E2 80 BA) in the middle.
  const std::string text = "\xe2\x94\x9c\xe2\x94\x80 \xe2\x80\xb9x\xe2\x9e\x9by\xe2\x80\xba";  // "├─ ‹x➛y›"
  const size_t cut = text.size() - 1;
  EXPECT_EQ(platform::WriteStdout(text.data(), cut), static_cast<long>(cut));
  EXPECT_EQ(platform::WriteStdout(text.data() + cut, 1), 1);
  wchar_t shown[16] = {};
  DWORD got = 0;
  ASSERT_TRUE(ReadConsoleOutputCharacterW(out, shown, 8, before.dwCursorPosition, &got));
  EXPECT_EQ(std::wstring(shown, got), L"\u251c\u2500 \u2039x\u279by\u203a");
}

TEST(WindowsConsoleTest, ColourFollowsVirtualTerminalProcessing) {
  if (!haveConsole()) GTEST_SKIP() << "no console can be opened here";
  platform::PrepareConsole();
  DWORD mode = 0;
  ASSERT_TRUE(GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode));
  EXPECT_EQ(platform::ConsoleShowsColor(), (mode & ENABLE_VIRTUAL_TERMINAL_PROCESSING) != 0);
}

TEST(WindowsConsoleTest, ArgumentsAndEnvironmentAreUtf8) {
  ScopedEnv env(L"TAVRINE_TEST_VALUE", L"p\u00e4ss \u2713");
  EXPECT_EQ(platform::GetEnv("TAVRINE_TEST_VALUE"), "p\xc3\xa4ss \xe2\x9c\x93");
  EXPECT_EQ(platform::GetEnv("TAVRINE_TEST_UNSET"), "");
  const auto args = platform::CommandLineArguments(0, nullptr);
  ASSERT_FALSE(args.empty());
  EXPECT_NE(args[0].find("windows_test"), std::string::npos);
}

// Ctrl+C and Ctrl+Break each cancel; a second event while the first is
// handled goes on to the default handler (which ends the process); other
// console events are not taken.
TEST(WindowsInterruptTest, CtrlCAndCtrlBreakRunTheHandler) {
  for (const DWORD event : {static_cast<DWORD>(CTRL_C_EVENT), static_cast<DWORD>(CTRL_BREAK_EVENT)}) {
    std::atomic<int> fired{0};
    {
      platform::InterruptWatcher watcher([&] { ++fired; });
      EXPECT_FALSE(platform::detail::OnConsoleEvent(CTRL_LOGOFF_EVENT));
      EXPECT_TRUE(platform::detail::OnConsoleEvent(event));
      for (int i = 0; i < 500 && fired == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
      EXPECT_FALSE(platform::detail::OnConsoleEvent(event)) << "the second event";
    }
    EXPECT_EQ(fired, 1) << "console event " << event;
  }
}

// The same through the console, where the system can send the events.
TEST(WindowsInterruptTest, ConsoleEventsReachTheWatcher) {
  if (!haveConsole()) GTEST_SKIP() << "no console can be opened here";
  std::atomic<bool> fired{false};
  platform::InterruptWatcher watcher([&] { fired = true; });
  if (!GenerateConsoleCtrlEvent(CTRL_BREAK_EVENT, 0)) {
    GTEST_SKIP() << "this system does not send console control events (Wine)";
  }
  for (int i = 0; i < 500 && !fired; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(fired);
}

// The program as a user runs it: its output, byte for byte, is the golden
// file every build is held to (so "\n" line ends and UTF-8 on the way out).
TEST(WindowsProgramTest, ShowAndExportMatchTheGoldenFiles) {
  auto inst = testsupport::StartSampleInstance();
  ASSERT_TRUE(inst);
  const struct {
    const char* sysID;
    std::vector<std::string> extra;
    const char* golden;
  } cases[] = {
      {kFlow1, {"--no-color"}, "flow1-full.txt"},
      {kFlow1, {"--values"}, "flow1-full-color.txt"},
      {kFlow1, {"--no-color", "--format", "text", "--inputs", "--values"}, "flow1-text-all.txt"},
      {kFlow1, {"--no-color", "--format", "tree", "--values"}, "flow1-tree-values.txt"},
      {kFlow1, {"--format", "yaml"}, "flow1.yaml"},
      {kFlow2, {"--no-color", "--values"}, "flow2-full.txt"},
      {kFlow2, {"--format", "yaml"}, "flow2.yaml"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args{"--instance", inst->BaseURL(), "--sys-id", c.sysID,
                                  "--user",     "admin",         "--pass",   "admin"};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    const auto r = testsupport::RunBinary(args);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, testsupport::ReadFile(testsupport::SourcePath(std::string("tests/golden/") + c.golden)))
        << c.golden;
  }
}

TEST(WindowsProgramTest, ExportedSampleFlowsMatchAndValidate) {
  auto inst = testsupport::StartSampleInstance();
  ASSERT_TRUE(inst);
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "tavrine windows export";
  std::filesystem::create_directories(dir);
  const struct {
    const char* sysID;
    bool withUUID;
    const char* golden;
  } cases[] = {
      {kFlow1, false, "flow1-export.yaml"},
      {kFlow1, true, "flow1-export-uuid.yaml"},
      {kFlow2, false, "flow2-export.yaml"},
      {kFlow2, true, "flow2-export-uuid.yaml"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args{"--instance", inst->BaseURL(), "--export", c.sysID,     "--user",
                                  "admin",      "--pass",        "admin",    "--no-color"};
    if (c.withUUID) args.push_back("--with-uuid");
    const auto r = testsupport::RunBinary(args);
    EXPECT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, testsupport::ReadFile(testsupport::SourcePath(std::string("tests/golden/") + c.golden)))
        << c.golden;
    // Validating the document, read from a path with a space and backslashes,
    // reports what the validator reports in-process, byte for byte.
    const std::string file = (dir / c.golden).string();
    std::ofstream(file, std::ios::binary) << r.out;
    for (const char* output : {"text", "json"}) {
      const auto v = testsupport::RunBinary({"--validate", file, "--no-color", "--output", output});
      const auto inProcess = testsupport::RunCli({"--validate", file, "--no-color", "--output", output});
      EXPECT_EQ(v.code, inProcess.code) << c.golden << " " << output;
      EXPECT_EQ(v.out, inProcess.out) << c.golden << " " << output;
      EXPECT_EQ(v.err, inProcess.err) << c.golden << " " << output;
    }
  }
  std::filesystem::remove_all(dir);
}

TEST(WindowsProgramTest, VersionNamesThePlatform) {
  const auto r = testsupport::RunBinary({"--version"});
  EXPECT_EQ(r.code, 0);
  EXPECT_NE(r.out.find(" (windows/amd64)\n"), std::string::npos) << r.out;
}

}  // namespace
