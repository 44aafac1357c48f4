#include "sdk/browser/browser.h"

#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>

#include "base/fs/lookpath.h"
#include "base/io/io.h"

extern char** environ;

namespace tarvix::browser {

namespace {

// The opener's output goes to an unnamed file rather than a pipe: a browser
// it starts may inherit the descriptor and live on, and a pipe would then
// never reach its end.
std::string readBack(FILE* f) {
  std::string out;
  if (f == nullptr) return out;
  ::rewind(f);
  char buf[4096];
  size_t n;
  while ((n = ::fread(buf, 1, sizeof buf, f)) > 0 && out.size() < 65536) out.append(buf, n);
  return out;
}

Result<std::string> runCollecting(const OpenCommand& cmd, Error& runErr) {
  FILE* out = ::tmpfile();
  if (out == nullptr) return io::ErrnoError("create output file", errno);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, ::fileno(out), STDOUT_FILENO);
  posix_spawn_file_actions_adddup2(&actions, ::fileno(out), STDERR_FILENO);
  std::vector<std::string> args = cmd.argv;
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  int rc = ::posix_spawn(&pid, args[0].c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) {
    ::fclose(out);
    runErr = io::PathError("fork/exec", args[0], rc);
    return std::string();
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) {
      runErr = io::ErrnoError("wait", errno);
      break;
    }
  }
  if (!runErr) {
    if (!WIFEXITED(status)) {
      runErr = errors::New("signal: " + std::to_string(WTERMSIG(status)));
    } else if (WEXITSTATUS(status) != 0) {
      runErr = errors::New("exit status " + std::to_string(WEXITSTATUS(status)));
    }
  }
  std::string text = readBack(out);
  ::fclose(out);
  return text;
}

}  // namespace

const char* OpenerName() {
#if defined(__APPLE__)
  return "open";
#else
  return "xdg-open";
#endif
}

Result<OpenCommand> Command(const Context&, const std::string& url, const env::Env& env) {
  if (!url.starts_with("https://") && !url.starts_with("http://")) {
    return errors::New("refusing to open \"" + url + "\" in a browser: not an http or https URL");
  }
  auto program = fs::LookPath(OpenerName(), env);
  if (!program.ok()) return program.error();
  return OpenCommand{{*program, url}};
}

Result<OpenCommand> Command(const Context& ctx, const std::string& url) {
  return Command(ctx, url, *env::ProcessEnv());
}

Error Run(const Context& ctx, const log::Logger* logger, const OpenCommand& cmd) {
  if (cmd.argv.empty()) return errors::New("no browser command");
  if (Error err = ctx.Err()) return err;
  if (logger != nullptr) logger->Debug("exec browser command", log::String("command", cmd.argv[0]));
  Error runErr;
  auto output = runCollecting(cmd, runErr);
  if (!output.ok()) runErr = output.error();
  if (!runErr) {
    if (logger != nullptr) logger->Debug("open browser command completed");
    return Error();
  }
  std::string text = output.ok() ? *output : std::string();
  if (logger != nullptr) {
    logger->Error("open browser command failed", log::String("output", text), log::Err(runErr));
  }
  if (text.empty()) return runErr;
  return errors::Join({runErr, errors::New(text)});
}

}  // namespace tarvix::browser
