// Runs a program as a child process for end-to-end tests: arguments, an
// environment, standard input, and the captured output and exit status.
#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tarvix::testing {

struct ProcessResult {
  int exitCode = -1;  // -1 when killed by a signal
  int signal = 0;
  std::string out;
  std::string err;
};

struct ProcessOptions {
  std::vector<std::string> args;            // without the program name
  std::map<std::string, std::string> env;   // the whole environment (nothing inherited)
  std::string stdinData;
  // Standard input comes from this file instead ("/dev/zero" for an input
  // without end).
  std::string stdinPath;
  std::string workDir;
  int timeoutSeconds = 60;
  // Standard output goes to this file instead of being captured
  // ("/dev/full" for a full disk).
  std::string stdoutPath;
  // Standard error goes to this file instead of being captured, for a
  // whileRunning that acts on what the program has reported so far.
  std::string stderrPath;
  // Standard output is a pipe whose reader has already gone.
  bool stdoutClosedPipe = false;
  // When above 0, standard output is a terminal of this many columns and 40
  // rows, and ProcessResult::out is what it showed.
  int stdoutTerminalCols = 0;
  // Descriptors (0, 1 or 2) the program starts without, as after `>&-`:
  // nothing is fed to a closed input, nothing captured from a closed output.
  std::vector<int> closedFds;
  // When above 0, the bytes of address space (RLIMIT_AS) the program may
  // take, set on it the moment it has started, before it can have read its
  // arguments: a container's memory limit, whatever this machine's is.
  size_t addressSpaceLimit = 0;
  // Runs on a thread of its own once the program has started, with its
  // process ID (to signal it), and must return by itself; the program is not
  // reaped before it has.
  std::function<void(int pid)> whileRunning;
};

ProcessResult RunProcess(const std::string& program, const ProcessOptions& options);

// Runs program with its standard output on a terminal of cols columns and
// 40 rows (standard input and error on /dev/null, in a session of its own,
// with exactly env); returns what the terminal showed and the exit status
// (-1 when killed by a signal, 127 when it did not start).
std::pair<std::string, int> RunOnTerminal(const std::string& program, const std::vector<std::string>& args,
                                          const std::map<std::string, std::string>& env, int cols = 100);

// The built tarvix binary.
std::string TarvixBinary();

// An environment for running tarvix in isolation: HOME in a fresh temporary
// directory, PATH, and no colour/terminal variables (the sanitizers'
// settings of a sanitizer run and the test's TMPDIR pass through).
std::map<std::string, std::string> IsolatedEnv(const std::string& home);

// This process's environment ("NAME=value" entries) less the entries that
// start with one of prefixes.
std::vector<std::string> EnvironmentWithout(const std::vector<std::string>& prefixes);

// Runs this test program again, only the tests that filter selects, with
// exactly env ("NAME=value" entries) and any more arguments; waits for it.
// Its exit status, or -1 when it did not start or did not exit.
int RunTestsInChild(const std::string& filter, const std::vector<std::string>& env,
                    const std::vector<std::string>& moreArgs = {});

// A fresh temporary directory, removed by the caller (or left for the OS).
std::string MakeTempDir();
void RemoveAll(const std::string& path);

}  // namespace tarvix::testing
