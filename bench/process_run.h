#pragma once

#include <string>
#include <vector>

namespace bench {

// How one run of a program went.
struct ProcessRun {
  double wallMs = 0;
  double cpuMs = 0;  // user and system time of the process
  int exitCode = -1;
};

// Runs `argv` with `env` as its whole environment, standard input from
// /dev/null, standard output to `outFile` (/dev/null when empty) and standard
// error to `errFile` (/dev/null when empty), and waits for it.
ProcessRun RunProcess(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                      const std::string& outFile = "", const std::string& errFile = "");

// This process's environment without the proxy settings, which would send a
// measured program's requests elsewhere.
std::vector<std::string> EnvironmentWithoutProxies();

// Sets `name` to `value` in `env`, replacing an earlier setting.
void SetVariable(std::vector<std::string>& env, const std::string& name, const std::string& value);

// The median of `values` (which it sorts).
double Median(std::vector<double> values);

}  // namespace bench
