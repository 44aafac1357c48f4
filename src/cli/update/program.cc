/*
 * Starts a program with posix_spawn, drains its standard output and standard error through two
 * pipes, and turns its end into a ProgramResult. One poll loop serves both pipes, so a program
 * that fills one of them is not stuck while the other is being read. The loop ends when both pipes
 * have closed or the deadline has passed; only then is the process killed if need be and waited
 * for, so it leaves no zombie.
 */
#include "cli/update/program.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <iterator>
#include <optional>

#include "base/io/line_relay.h"

extern char** environ;

namespace tarvix::update {

namespace {

// Output past this 1 MiB limit is still read but dropped, so the program does not block on a full
// pipe. The size is tested before a chunk is added, so the result can exceed the limit by less
// than one 4096-byte read.
constexpr size_t kMaxCollected = 1 << 20;

// Inherited entries that extra also names are left out before extra is appended, so the child does
// not see two values for such a name.
std::vector<std::string> environment(const std::map<std::string, std::string>& extra) {
  std::vector<std::string> out;
  for (char** e = environ; *e != nullptr; ++e) {
    std::string entry(*e);
    auto eq = entry.find('=');
    if (eq != std::string::npos && extra.count(entry.substr(0, eq))) continue;
    out.push_back(std::move(entry));
  }
  for (const auto& [k, v] : extra) out.push_back(k + "=" + v);
  return out;
}

}  // namespace

ProgramResult RunProgram(const ProgramRun& run) {
  ProgramResult result;
  if (run.argv.empty()) {
    result.err = errors::New("no program to run");
    return result;
  }
  int outPipe[2], errPipe[2];
  if (::pipe2(outPipe, O_CLOEXEC) != 0) {
    result.err = io::ErrnoError("pipe", errno);
    return result;
  }
  if (::pipe2(errPipe, O_CLOEXEC) != 0) {
    result.err = io::ErrnoError("pipe", errno);
    ::close(outPipe[0]);
    ::close(outPipe[1]);
    return result;
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // Reading from /dev/null gives end of file at once, so a program that asks a question does not
  // wait for an answer. The dup2 copies below lose the close-on-exec flag, while the original pipe
  // ends keep it and vanish in the child.
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, outPipe[1], STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);
  // argv and envp hold pointers into args and envStrings, so neither vector may change before
  // posix_spawn returns.
  std::vector<std::string> args = run.argv;
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> envStrings = environment(run.extraEnv);
  std::vector<char*> envp;
  for (auto& e : envStrings) envp.push_back(e.data());
  envp.push_back(nullptr);
  pid_t pid = 0;
  // posix_spawn returns the error number itself, which is why rc and not errno goes into the
  // error.
  int rc = ::posix_spawn(&pid, args[0].c_str(), &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(outPipe[1]);
  ::close(errPipe[1]);
  if (rc != 0) {
    ::close(outPipe[0]);
    ::close(errPipe[0]);
    result.err = io::PathError("run", args[0], rc);
    return result;
  }

  // Both pipes are read until they close or the time is up; a program that
  // leaves a child holding them open is cut off at the limit too.
  bool timedOut = false;
  // What the program writes is passed on in whole lines, so that the gate
  // of the stream it reaches sees each of them whole.
  std::optional<io::LineRelay> relays[2];
  if (run.out != nullptr) relays[0].emplace(*run.out);
  if (run.err != nullptr) relays[1].emplace(*run.err);
  const auto deadline = std::chrono::steady_clock::now() + run.timeout;
  pollfd fds[2] = {{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}};
  int open = 2;
  while (open > 0) {
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      timedOut = true;
      break;
    }
    // While a relay holds lines, a pause of the program passes them on.
    const bool holding =
        std::any_of(std::begin(relays), std::end(relays), [](const auto& r) { return r && r->HoldsLines(); });
    // With 20 s left and lines held, the wait is only kQuiet, so that Tick gets its turn soon
    // after the output pauses.
    const int64_t wait = holding ? std::min<int64_t>(left.count(), io::LineRelay::kQuiet.count()) : left.count();
    int n = ::poll(fds, 2, static_cast<int>(wait));
    // One stream may pause while the other goes on.
    for (auto& relay : relays) {
      if (relay) (void)relay->Tick();
    }
    if (n < 0 && errno == EINTR) continue;
    // Zero means the wait ran out; going round again tests the deadline.
    if (n <= 0) continue;
    for (int i = 0; i < 2; ++i) {
      if (fds[i].fd < 0 || fds[i].revents == 0) continue;
      char buf[4096];
      ssize_t got = ::read(fds[i].fd, buf, sizeof buf);
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) {
        ::close(fds[i].fd);
        // poll ignores a negative descriptor, so the closed stream drops out while the other is
        // still served.
        fds[i].fd = -1;
        --open;
        continue;
      }
      std::string_view chunk(buf, static_cast<size_t>(got));
      // Without a relay only standard output, index 0, is collected; standard error is read and
      // dropped.
      if (relays[i]) {
        (void)relays[i]->Write(chunk);
      } else if (i == 0 && result.output.size() < kMaxCollected) {
        result.output.append(chunk);
      }
    }
  }
  // No more input comes, so a last line without its newline has to be pushed out here, after a
  // timeout too.
  for (auto& relay : relays) {
    if (relay) (void)relay->Flush();
  }
  for (auto& f : fds) {
    if (f.fd >= 0) ::close(f.fd);
  }
  // The process has not been waited for yet, so its pid cannot have been reused, even if it has
  // already exited.
  if (timedOut) ::kill(pid, SIGKILL);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // The timeout is reported before the status is looked at, so exitCode stays -1 even for a
  // program that exited but whose pipes were held open.
  if (timedOut) {
    result.err = errors::New("signal: killed (no answer within " + std::to_string(run.timeout.count()) + "s)");
    return result;
  }
  if (WIFEXITED(status)) {
    result.exitCode = WEXITSTATUS(status);
  } else {
    result.err = errors::New(std::string("signal: ") + ::strsignal(WTERMSIG(status)));
  }
  return result;
}

}  // namespace tarvix::update
