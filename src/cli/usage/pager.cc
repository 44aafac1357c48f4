/*
 * Runs a pager as a child process and reports whether it succeeded, together with its error
 * output. The command is split into arguments, two pipes become the child's standard input and
 * error output, and one poll loop feeds the first and drains the second until both are closed.
 * After that the child is reaped. This process ignores the terminal signals from just before the
 * spawn until the function returns, so the child needs its default handling restored explicitly.
 */
#include "cli/usage/pager.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <vector>

extern char** environ;

namespace tarvix::usage {

namespace {

// Sets the descriptor to -1 after closing, so a repeated call does nothing; the poll loop and the
// cleanup after it both depend on that.
void closeFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// Interrupt and quit go to the pager (it shares our terminal); we wait for
// it instead of dying under it. A pager that quits before reading all its
// input must not end us either.
class IgnoreSignals {
 public:
  // Signal dispositions belong to the whole process, so other threads are affected too while an
  // instance lives.
  IgnoreSignals() {
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    for (size_t i = 0; i < kCount; ++i) ::sigaction(kSignals[i], &ignore, &old_[i]);
  }
  ~IgnoreSignals() {
    for (size_t i = 0; i < kCount; ++i) ::sigaction(kSignals[i], &old_[i], nullptr);
  }

 private:
  static constexpr size_t kCount = 3;
  static constexpr int kSignals[kCount] = {SIGINT, SIGQUIT, SIGPIPE};
  struct sigaction old_[kCount] {};
};

}  // namespace

std::vector<std::string> SplitPagerCommand(const std::string& pagerCommand) {
  std::vector<std::string> argv;
  size_t space = pagerCommand.find(' ');
  argv.push_back(pagerCommand.substr(0, space));
  // A lone blank after the program adds no argument: in "less " the blank is at 4, and 4 + 1 >= 5
  // returns {"less"}.
  if (space == std::string::npos || space + 1 >= pagerCommand.size()) return argv;
  std::string rest = pagerCommand.substr(space + 1);
  size_t start = 0;
  while (true) {
    size_t next = rest.find(' ', start);
    // For "less  -r", rest is " -r": the blank at 0 yields "", then start = 1 yields "-r".
    argv.push_back(rest.substr(start, next == std::string::npos ? std::string::npos : next - start));
    if (next == std::string::npos) break;
    start = next + 1;
  }
  return argv;
}

PagerResult TryPager(const Context& ctx, const std::string& pagerCommand, const std::string& input) {
  PagerResult result;
  std::vector<std::string> args = SplitPagerCommand(pagerCommand);
  if (args[0].empty() || ctx.Done()) return result;

  int inPipe[2] = {-1, -1};
  int errPipe[2] = {-1, -1};
  // Close-on-exec keeps the original pipe ends out of the pager; the copies that dup2 makes on
  // descriptors 0 and 2 stay open there.
  if (::pipe2(inPipe, O_CLOEXEC) != 0) return result;
  if (::pipe2(errPipe, O_CLOEXEC) != 0) {
    closeFd(inPipe[0]);
    closeFd(inPipe[1]);
    return result;
  }

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, inPipe[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, errPipe[1], STDERR_FILENO);
  // The child starts with default signal handling, whatever we ignore.
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t defaults;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGINT);
  sigaddset(&defaults, SIGQUIT);
  sigaddset(&defaults, SIGPIPE);
  posix_spawnattr_setsigdefault(&attr, &defaults);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGDEF);

  std::vector<char*> argv;
  // These pointers refer into args, which must stay unchanged until the spawn has returned.
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  IgnoreSignals ignore;
  pid_t pid = -1;
  int rc = ::posix_spawnp(&pid, argv[0], &actions, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  // The child's ends must be closed here: otherwise errFd would never report end of file, and
  // writing to a pager that has quit would not fail.
  closeFd(inPipe[0]);
  closeFd(errPipe[1]);
  if (rc != 0) {
    closeFd(inPipe[1]);
    closeFd(errPipe[0]);
    return result;
  }

  // Made non-blocking because poll reports room for some bytes, not for all that remain; a
  // blocking write could stall while error output goes unread.
  int inFd = inPipe[1];
  int errFd = errPipe[0];
  ::fcntl(inFd, F_SETFL, ::fcntl(inFd, F_GETFL) | O_NONBLOCK);
  size_t written = 0;
  if (input.empty()) closeFd(inFd);
  bool killed = false;
  // Feed the input and collect the error output together, so that neither
  // side can block the other.
  while (inFd >= 0 || errFd >= 0) {
    if (!killed && ctx.Done()) {
      ::kill(pid, SIGKILL);
      killed = true;
    }
    pollfd fds[2];
    int n = 0;
    if (inFd >= 0) fds[n++] = {inFd, POLLOUT, 0};
    if (errFd >= 0) fds[n++] = {errFd, POLLIN, 0};
    // The 100 ms timeout bounds how long a cancellation goes unnoticed while both pipes are idle.
    int ready = ::poll(fds, static_cast<nfds_t>(n), 100);
    if (ready < 0) {
      if (errno == EINTR) continue;
      break;
    }
    for (int i = 0; i < n; ++i) {
      if (fds[i].revents == 0) continue;
      if (fds[i].fd == inFd) {
        ssize_t w = ::write(inFd, input.data() + written, input.size() - written);
        if (w > 0) written += static_cast<size_t>(w);
        // A pager that quit early closed its input: stop feeding it.
        if ((w < 0 && errno != EAGAIN && errno != EINTR) || written == input.size()) closeFd(inFd);
      } else {
        char buf[4096];
        ssize_t r = ::read(errFd, buf, sizeof buf);
        if (r > 0) {
          result.errOutput.append(buf, static_cast<size_t>(r));
        } else if (r == 0 || (errno != EAGAIN && errno != EINTR)) {
          closeFd(errFd);
        }
      }
    }
  }
  closeFd(inFd);
  closeFd(errFd);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  result.ok = !killed && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return result;
}

}  // namespace tarvix::usage
