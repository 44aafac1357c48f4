#include "sdk/browser/browser.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>


#include "base/context/on_cancel.h"
#include "base/fs/lookpath.h"
#include "base/io/io.h"

extern char** environ;

namespace tarvix::browser {
namespace {

#ifdef __APPLE__
constexpr const char* kOpener = "open";
#else
constexpr const char* kOpener = "xdg-open";
#endif

// The outcome of a finished child as an error, nil for exit status 0.
Error exitError(int status) {
  if (WIFEXITED(status)) {
    if (WEXITSTATUS(status) == 0) return Error();
    return errors::New("exit status " + std::to_string(WEXITSTATUS(status)));
  }
  if (WIFSIGNALED(status)) return errors::New(std::string("signal: ") + ::strsignal(WTERMSIG(status)));
  return errors::New("unknown exit status");
}

}  // namespace

std::string Command::String() const {
  std::string out = path;
  for (const auto& a : args) out += " " + a;
  return out;
}

Result<Command> NewCommand(const Context& ctx, const std::string& url) {
  auto path = fs::LookPath(kOpener);
  if (!path.ok()) return path.error();
  return Command{*path, {url}, ctx};
}

Error Run(const Context& ctx, const sdklog::Logger* logger, const Command& cmd) {
  if (logger) logger->Debug("exec browser command", {{"cmd", cmd.String()}});
  int pipefd[2];
  if (::pipe2(pipefd, O_CLOEXEC) != 0) return io::ErrnoError("pipe", errno);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipefd[1], 1);
  posix_spawn_file_actions_adddup2(&actions, pipefd[1], 2);
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(cmd.path.c_str()));
  for (const auto& a : cmd.args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int rc = ::posix_spawn(&pid, cmd.path.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipefd[1]);
  if (rc != 0) {
    ::close(pipefd[0]);
    return io::PathError("fork/exec", cmd.path, rc);
  }
  // Stop the program when either context ends. The child is reaped only
  // after both are let go of (which waits for a kill under way), so that the
  // signal never reaches a reused ID.
  auto stop = [pid] { ::kill(pid, SIGKILL); };
  OnCancel stopOnRunCancel(ctx, stop);
  OnCancel stopOnCmdCancel(cmd.ctx, stop);

  // The output is read until the program ends; programs it started may keep
  // the pipe open (a browser), so its end, not the pipe's, decides.
  std::string output;
  char buf[4096];
  int status = 0;
  bool exited = false;
  bool pipeOpen = true;
  while (!exited) {
    if (pipeOpen) {
      struct pollfd p {pipefd[0], POLLIN, 0};
      const int ready = ::poll(&p, 1, 50);
      if (ready > 0) {
        const ssize_t n = ::read(pipefd[0], buf, sizeof buf);
        if (n > 0) {
          output.append(buf, static_cast<size_t>(n));
        } else if (n == 0 || errno != EINTR) {
          pipeOpen = false;
        }
      }
    } else {
      ::usleep(20000);
    }
    if (ctx.Err() || cmd.ctx.Err()) stop();
    // Look without reaping; reap once nothing else can signal it.
    siginfo_t info {};
    int rc;
    do {
      rc = ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT);
    } while (rc < 0 && errno == EINTR);
    if (rc < 0 || info.si_pid == pid) {
      stopOnRunCancel.Release();
      stopOnCmdCancel.Release();
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      exited = true;
    }
  }
  if (pipeOpen) {
    ::fcntl(pipefd[0], F_SETFL, O_NONBLOCK);
    for (ssize_t n; (n = ::read(pipefd[0], buf, sizeof buf)) > 0;) output.append(buf, static_cast<size_t>(n));
  }
  ::close(pipefd[0]);

  Error err = exitError(status);
  if (err) {
    if (logger) logger->Error("open browser command failed", {{"output", output}, sdklog::ErrorAttr("error", err)});
    return errors::Join({err, errors::New(output)});
  }
  if (logger) logger->Debug("open browser command completed", {{"output", output}});
  return Error();
}

}  // namespace tarvix::browser
