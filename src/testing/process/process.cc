/*
 * Starts child programs, and this test program itself, and collects how they ended. RunProcess
 * lays out the child's descriptors as spawn file actions, then feeds input and drains both outputs
 * in one poll loop until both have ended or the deadline passes, and reaps the child last.
 * RunOnTerminal forks and reads a pseudo-terminal instead, while RunTestsInChild captures nothing
 * and gives back just a status. IsolatedEnv builds the map that ProcessOptions takes,
 * EnvironmentWithout the list of entries that RunTestsInChild takes.
 */
#include "testing/process/process.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <string_view>
#include <thread>

#include "testing/process/build_paths.h"

extern char** environ;

namespace tarvix::testing {

namespace {

// A program that exits without reading all of its input closes the pipe
// under us: the write must fail with EPIPE, not end the test program with
// SIGPIPE. The signal is blocked for this thread only while writing, and
// one it raised is taken off the pending set so it is not delivered later.
ssize_t writeWithoutSigpipe(int fd, const char* data, size_t size) {
  sigset_t pipeSet, old;
  sigemptyset(&pipeSet);
  sigaddset(&pipeSet, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipeSet, &old);
  // A SIGPIPE that was pending before the write belongs to someone else and must stay pending, so
  // the state is noted first.
  sigset_t pendingBefore;
  sigpending(&pendingBefore);
  ssize_t n = write(fd, data, size);
  const int saved = errno;
  if (n < 0 && saved == EPIPE && !sigismember(&pendingBefore, SIGPIPE)) {
    // A zero timeout takes the signal if it is there and does not wait for one.
    const timespec none{0, 0};
    while (sigtimedwait(&pipeSet, nullptr, &none) < 0 && errno == EINTR) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  // The calls above may have overwritten errno; the caller gets the one the write left.
  errno = saved;
  return n;
}

}  // namespace

std::pair<std::string, int> RunOnTerminal(const std::string& program, const std::vector<std::string>& args,
                                          const std::map<std::string, std::string>& env, int cols) {
  int master = -1, slave = -1;
  winsize size{};
  size.ws_col = static_cast<unsigned short>(cols);
  size.ws_row = 40;
  if (::openpty(&master, &slave, nullptr, nullptr, &size) != 0) return {"openpty failed", -1};
  // The strings are built before the fork and outlive the pointer arrays made from them in the
  // child.
  std::vector<std::string> envStrings;
  for (const auto& [k, v] : env) envStrings.push_back(k + "=" + v);
  std::vector<std::string> argStrings = {program};
  argStrings.insert(argStrings.end(), args.begin(), args.end());
  pid_t pid = ::fork();
  if (pid == 0) {
    ::setsid();
    ::dup2(slave, STDOUT_FILENO);
    int devnull = ::open("/dev/null", O_RDWR);
    ::dup2(devnull, STDIN_FILENO);
    ::dup2(devnull, STDERR_FILENO);
    ::close(master);
    ::close(slave);
    std::vector<char*> argv;
    for (auto& a : argStrings) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (auto& e : envStrings) envp.push_back(e.data());
    envp.push_back(nullptr);
    ::execve(program.c_str(), argv.data(), envp.data());
    ::_exit(127);
  }
  ::close(slave);
  // The terminal is drained before the child is waited for: a child with more to show than the
  // terminal buffers would otherwise block in its write and not exit.
  std::string shown;
  char buf[4096];
  while (true) {
    ssize_t n = ::read(master, buf, sizeof buf);
    if (n > 0) {
      shown.append(buf, static_cast<size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
    } else {
      break;  // EIO once the last writer is gone
    }
  }
  ::close(master);
  int status = 0;
  ::waitpid(pid, &status, 0);
  return {shown, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

ProcessResult RunProcess(const std::string& program, const ProcessOptions& options) {
  // Close-on-exec keeps the pipes' own descriptors out of the child, which gets just the copies
  // that dup2 makes on 0, 1 and 2. If the child kept a write end of its own input, it would not
  // see that input end.
  int inPipe[2], outPipe[2], errPipe[2];
  if (pipe2(inPipe, O_CLOEXEC) || pipe2(outPipe, O_CLOEXEC) || pipe2(errPipe, O_CLOEXEC)) {
    throw std::runtime_error("pipe failed");
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (!options.stdinPath.empty()) {
    posix_spawn_file_actions_addopen(&actions, 0, options.stdinPath.c_str(), O_RDONLY, 0);
  } else {
    posix_spawn_file_actions_adddup2(&actions, inPipe[0], 0);
  }
  // Standard output has four forms, tried in this order: a terminal, a file, a pipe without a
  // reader, the captured pipe. The first that is asked for wins.
  int deadPipe[2] = {-1, -1};
  int master = -1, slave = -1;
  if (options.stdoutTerminalCols > 0) {
    winsize size{};
    size.ws_col = static_cast<unsigned short>(options.stdoutTerminalCols);
    size.ws_row = 40;
    if (::openpty(&master, &slave, nullptr, nullptr, &size) != 0) throw std::runtime_error("openpty failed");
    fcntl(master, F_SETFD, FD_CLOEXEC);
    fcntl(slave, F_SETFD, FD_CLOEXEC);
    posix_spawn_file_actions_adddup2(&actions, slave, 1);
  } else if (!options.stdoutPath.empty()) {
    posix_spawn_file_actions_addopen(&actions, 1, options.stdoutPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  } else if (options.stdoutClosedPipe) {
    if (pipe2(deadPipe, O_CLOEXEC)) throw std::runtime_error("pipe failed");
    // The read end is closed before the spawn, so even the child's first write finds no reader.
    close(deadPipe[0]);
    posix_spawn_file_actions_adddup2(&actions, deadPipe[1], 1);
  } else {
    posix_spawn_file_actions_adddup2(&actions, outPipe[1], 1);
  }
  if (!options.stderrPath.empty()) {
    posix_spawn_file_actions_addopen(&actions, 2, options.stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  } else {
    posix_spawn_file_actions_adddup2(&actions, errPipe[1], 2);
  }
  // File actions run in the order they were added. The closes come after the redirections and so
  // win over them, and the change of folder comes last, so relative paths for the redirected
  // streams are still taken from this process's folder.
  for (int fd : options.closedFds) posix_spawn_file_actions_addclose(&actions, fd);
  if (!options.workDir.empty()) posix_spawn_file_actions_addchdir_np(&actions, options.workDir.c_str());

  // argv and envp point into these strings, so neither store may change between taking the
  // pointers and the spawn.
  std::vector<std::string> argStore = {program};
  argStore.insert(argStore.end(), options.args.begin(), options.args.end());
  std::vector<char*> argv;
  for (auto& a : argStore) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> envStore;
  for (const auto& [k, v] : options.env) envStore.push_back(k + "=" + v);
  std::vector<char*> envp;
  for (auto& e : envStore) envp.push_back(e.data());
  envp.push_back(nullptr);

  pid_t pid = 0;
  // posix_spawn returns the error number itself, which is why rc and not errno is turned into text
  // below.
  int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // posix_spawn returns once the program has replaced the child, which is
  // then still in its loader.
  if (rc == 0 && options.addressSpaceLimit > 0) {
    const rlimit limit{options.addressSpaceLimit, options.addressSpaceLimit};
    if (::prlimit(pid, RLIMIT_AS, &limit, nullptr) != 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
      throw std::runtime_error("prlimit failed");
    }
  }
  // The child's ends are closed here too: while this process held a write end, the reads below
  // would not reach the end of the output.
  if (deadPipe[1] >= 0) close(deadPipe[1]);
  close(inPipe[0]);
  close(outPipe[1]);
  close(errPipe[1]);
  // What the terminal shows is read where the pipe's output would be; its
  // reads fail (EIO) once the program and its children have closed it.
  if (slave >= 0) {
    close(slave);
    close(outPipe[0]);
    // From here on the terminal's master stands in for the pipe, so the loop and the closes below
    // serve both.
    outPipe[0] = master;
  }
  ProcessResult result;
  if (rc != 0) {
    close(inPipe[1]);
    close(outPipe[0]);
    close(errPipe[0]);
    // A failed spawn is told by a result, not an exception: exitCode stays -1, signal stays 0 and
    // err holds the reason.
    result.err = std::string("spawn failed: ") + strerror(rc);
    return result;
  }

  std::thread watcher;
  if (options.whileRunning) watcher = std::thread(options.whileRunning, static_cast<int>(pid));

  // Feed standard input from the poll loop so a child that writes a lot
  // before reading cannot dead-lock against us.
  size_t written = 0;
  int inFd = inPipe[1];
  // POLLOUT promises some room, not room for everything. With 100000 bytes to feed and an empty
  // pipe that holds 65536, a blocking write would wait for the child to read; this one takes
  // 65536, and the other 34464 follow in later passes.
  fcntl(inFd, F_SETFL, O_NONBLOCK);
  const bool stdinClosed =
      std::find(options.closedFds.begin(), options.closedFds.end(), STDIN_FILENO) != options.closedFds.end();
  // Closing the write end at once gives a child without input an immediate end of file.
  if (options.stdinData.empty() || stdinClosed || !options.stdinPath.empty()) {
    close(inFd);
    inFd = -1;
  }
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(options.timeoutSeconds);
  // When output goes to a file or the dead pipe, no one writes to outPipe, and its first read ends
  // it. Standard error sent to a file is left out from the start.
  bool outOpen = true, errOpen = options.stderrPath.empty();
  char buf[65536];
  while (outOpen || errOpen) {
    std::vector<pollfd> fds;
    if (outOpen) fds.push_back({outPipe[0], POLLIN, 0});
    if (errOpen) fds.push_back({errPipe[0], POLLIN, 0});
    if (inFd >= 0) fds.push_back({inFd, POLLOUT, 0});
    // Computed anew in each pass, so steady output does not push the deadline back. Less than a
    // millisecond left rounds down to 0 and counts as passed.
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      // What was read so far stays in the result. A program that was still running then shows
      // signal 9 and exitCode -1.
      kill(pid, SIGKILL);
      break;
    }
    // An interrupted poll is tried again with the time that is left.
    if (poll(fds.data(), fds.size(), static_cast<int>(left.count())) < 0) continue;
    for (const auto& p : fds) {
      if (p.revents == 0) continue;
      if (p.fd == inFd) {
        ssize_t n = writeWithoutSigpipe(inFd, options.stdinData.data() + written, options.stdinData.size() - written);
        if (n > 0) written += static_cast<size_t>(n);
        // A child that closed its input makes the write fail; dropping the descriptor then keeps
        // poll from reporting it over and over.
        if (n < 0 || written == options.stdinData.size()) {
          close(inFd);
          inFd = -1;
        }
        continue;
      }
      ssize_t n = read(p.fd, buf, sizeof(buf));
      // 0 is the end of a pipe; a terminal ends with an error instead.
      if (n <= 0) {
        if (p.fd == outPipe[0]) outOpen = false;
        else errOpen = false;
        continue;
      }
      (p.fd == outPipe[0] ? result.out : result.err).append(buf, static_cast<size_t>(n));
    }
  }
  if (inFd >= 0) close(inFd);
  close(outPipe[0]);
  close(errPipe[0]);
  // Until it is reaped, the process ID cannot name another process.
  if (watcher.joinable()) watcher.join();
  int status = 0;
  waitpid(pid, &status, 0);
  // Just one of the two fields is set: exit status 3 gives exitCode 3 and signal 0, death by
  // SIGKILL gives exitCode -1 and signal 9.
  if (WIFEXITED(status)) result.exitCode = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) result.signal = WTERMSIG(status);
  return result;
}

std::string TarvixBinary() { return std::string(buildpaths::BinaryDir()) + "/tarvix"; }

std::map<std::string, std::string> IsolatedEnv(const std::string& home) {
  const char* path = getenv("PATH");
  std::map<std::string, std::string> env = {
      {"HOME", home}, {"PATH", path ? path : "/usr/bin:/bin"}, {"TARVIX_CLI_TEST", "1"}};
  // A sanitizer run (scripts/sanitize.sh) keeps its settings in the programs
  // the tests start, and their temporary files go to the test's own folder.
  for (const char* name : {"ASAN_OPTIONS", "LSAN_OPTIONS", "UBSAN_OPTIONS", "TMPDIR"}) {
    // A variable that is not set here stays absent in the child, rather than being passed on
    // empty.
    if (const char* value = getenv(name)) env[name] = value;
  }
  return env;
}

std::vector<std::string> EnvironmentWithout(const std::vector<std::string>& prefixes) {
  std::vector<std::string> env;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string_view entry = *e;
    bool dropped = false;
    // The prefix is compared with the whole entry: "HOME=" drops HOME alone, while "HOME" would
    // also drop HOMEPAGE=x. An empty prefix drops everything.
    for (const std::string& prefix : prefixes) dropped = dropped || entry.starts_with(prefix);
    if (!dropped) env.emplace_back(entry);
  }
  return env;
}

int RunTestsInChild(const std::string& filter, const std::vector<std::string>& env,
                    const std::vector<std::string>& moreArgs) {
  // The child resolves this link before its exec, while it still runs this program's image, so it
  // names the test program.
  std::vector<std::string> args = {"/proc/self/exe", "--gtest_filter=" + filter};
  args.insert(args.end(), moreArgs.begin(), moreArgs.end());
  std::vector<std::string> envCopy = env;
  std::vector<char*> argv, envp;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  for (std::string& e : envCopy) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = 0;
  // Without file actions the child writes to this process's own output and error.
  if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
  return WEXITSTATUS(status);
}

std::string MakeTempDir() {
  std::string tmpl = (std::filesystem::temp_directory_path() / "tarvix-test-XXXXXX").string();
  // mkdtemp replaces the X's in place, so tmpl holds the real name afterwards.
  if (mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  return tmpl;
}

void RemoveAll(const std::string& path) {
  // With an error code the removal does not throw, so cleaning up cannot end a test by an
  // exception.
  std::error_code ec;
  std::filesystem::remove_all(path, ec);
}

}  // namespace tarvix::testing
