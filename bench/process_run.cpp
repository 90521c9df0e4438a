/*
 * Runs a program to its end, measuring wall and CPU time, and offers helpers for preparing its
 * environment and summarising several runs. The environment is an ordinary list of NAME=value
 * strings copied from this process, so edits to it reach only the children it is passed to.
 */
#include "process_run.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstring>

extern char** environ;

namespace bench {

namespace {
double toMs(const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; }

// The result points into the given strings, which must outlive it unchanged; the closing null
// marks the end for posix_spawn.
std::vector<char*> pointers(const std::vector<std::string>& strings) {
  std::vector<char*> out;
  for (const auto& s : strings) out.push_back(const_cast<char*>(s.c_str()));
  out.push_back(nullptr);
  return out;
}
}  // namespace

ProcessRun RunProcess(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                      const std::string& outFile, const std::string& errFile) {
  ProcessRun run;
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  // A child that reads standard input gets end of file at once instead of waiting on a terminal.
  posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&files, 1, outFile.empty() ? "/dev/null" : outFile.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&files, 2, errFile.empty() ? "/dev/null" : errFile.c_str(),
                                   O_WRONLY | O_CREAT | O_TRUNC, 0644);
  auto args = pointers(argv);
  auto vars = pointers(env);
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  // No PATH search happens here: args[0] must be a path, so argv cannot be empty.
  const int rc = posix_spawn(&pid, args[0], &files, nullptr, args.data(), vars.data());
  posix_spawn_file_actions_destroy(&files);
  if (rc != 0) return run;
  int status = 0;
  rusage usage{};
  // wait4 reports the usage of this child, whereas RUSAGE_CHILDREN would add up earlier runs too.
  if (wait4(pid, &status, 0, &usage) != pid) return run;
  run.wallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  run.cpuMs = toMs(usage.ru_utime) + toMs(usage.ru_stime);
  // A child ended by a signal has no exit status and gives -1.
  run.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

std::vector<std::string> EnvironmentWithoutProxies() {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string var = *e;
    std::string name = var.substr(0, var.find('='));
    // Lower-casing catches HTTP_PROXY and http_proxy alike; no_proxy goes as well.
    std::transform(name.begin(), name.end(), name.begin(), [](unsigned char c) { return std::tolower(c); });
    if (name.size() >= 6 && name.compare(name.size() - 6, 6, "_proxy") == 0) continue;
    env.push_back(std::move(var));
  }
  return env;
}

void SetVariable(std::vector<std::string>& env, const std::string& name, const std::string& value) {
  const std::string prefix = name + "=";
  // The equals sign in the prefix keeps HOME from matching HOMEDIR.
  std::erase_if(env, [&](const std::string& var) { return var.rfind(prefix, 0) == 0; });
  env.push_back(prefix + value);
}

// Takes a copy, so sorting leaves the caller's order alone; 1, 2, 3, 10 gives 2.5.
double Median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  const size_t mid = values.size() / 2;
  return values.size() % 2 == 1 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

}  // namespace bench
