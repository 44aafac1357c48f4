/*
 * Asks the installed kubectl for its client version and warns when that is too old.
 * CheckKubectlVersion finds the binary, output spawns it and collects its standard output through
 * a pipe, and the JSON reply is cut down to three strings for ParseKubectlClientVersion. A failed
 * step returns its error and ends the check, while an old version only leads to a warning.
 */
#include "cli/custom/mk8s/kubectl_version.h"

#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fmt/format.h>

#include <nlohmann/json.hpp>
#include <vector>

#include "base/context/on_cancel.h"
#include "base/fs/lookpath.h"
#include "base/jsontext/parse.h"
#include "base/semver/semver.h"
#include "base/text/strings.h"

extern char** environ;

namespace tarvix::mk8s {
namespace {

// The standard output of `path args...`, or why the run failed. The child
// is killed when ctx is cancelled.
Result<std::string> output(const Context& ctx, const std::string& path, std::vector<std::string> args) {
  int out[2];
  // O_CLOEXEC keeps both pipe ends out of spawned programs; the dup2 action below gives the child
  // a standard output without that flag. A write end leaked into another process would hold back
  // the end of file that the read loop waits for.
  if (::pipe2(out, O_CLOEXEC) != 0) return io::ErrnoError("pipe", errno);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  args.insert(args.begin(), path);
  // argv points into the strings of args, so args must not change between here and the spawn; path
  // is inserted before for that reason.
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  const int rc = ::posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  // posix_spawn returns the error number instead of setting errno, so rc goes into the error.
  if (rc != 0) {
    ::close(out[0]);
    return io::PathError("fork/exec", path, rc);
  }
  // The child is reaped only after the kill is let go of (which waits for
  // one under way): until then its ID cannot go to another process.
  OnCancel killOnCancel(ctx, [pid] { ::kill(pid, SIGKILL); });

  std::string text;
  char buf[4096];
  // The pipe is drained before the wait: a child with more output than the pipe holds would block
  // on its write and never exit. End of file can come only because the parent has closed its own
  // write end.
  for (;;) {
    const ssize_t n = ::read(out[0], buf, sizeof buf);
    if (n > 0) {
      text.append(buf, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    break;
  }
  ::close(out[0]);
  siginfo_t info{};
  while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) < 0 && errno == EINTR) {
  }
  killOnCancel.Release();
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFSIGNALED(status)) {
    // A cancelled ctx shows up here as SIGKILL, so its error takes the place of the signal text.
    if (Error err = ctx.Err()) return err;
    return errors::New(std::string("signal: ") + ::strsignal(WTERMSIG(status)));
  }
  if (WEXITSTATUS(status) != 0) return errors::New("exit status " + std::to_string(WEXITSTATUS(status)));
  return text;
}

std::string member(const nlohmann::json& object, const char* key) {
  // On a JSON null find yields end(), so a reply without a clientVersion object gives three empty
  // strings.
  auto it = object.find(key);
  return it != object.end() && it->is_string() ? it->get<std::string>() : std::string();
}

}  // namespace

Result<std::pair<uint64_t, uint64_t>> ParseKubectlClientVersion(const std::string& major, const std::string& minor,
                                                                const std::string& gitVersion) {
  std::string version(text::TrimSpace(gitVersion));
  if (version.empty()) {
    std::string_view minorText = text::TrimSpace(minor);
    // Major "1" and minor "27+" give "v1.27.0".
    if (!minorText.empty() && minorText.back() == '+') minorText.remove_suffix(1);
    version = fmt::format("v{}.{}.0", text::TrimSpace(major), minorText);
  }
  auto parsed = semver::Parse(text::TrimPrefix(version, "v"));
  if (!parsed.ok()) return parsed.error();
  return std::make_pair(parsed->major, parsed->minor);
}

Error CheckKubectlVersion(const Context& ctx, io::Writer& warnings) {
  auto path = fs::LookPath("kubectl");
  if (!path.ok()) return path.error();
  auto reply = output(ctx, *path, {"version", "--client=true", "-o=json"});
  if (!reply.ok()) return reply.error();
  auto parsed = jsontext::Parse(*reply);
  if (!parsed.ok()) return errors::Wrap(parsed.error(), "parse kubectl version");
  const nlohmann::json& doc = *parsed;
  nlohmann::json client;
  if (doc.is_object()) {
    auto it = doc.find("clientVersion");
    if (it != doc.end() && it->is_object()) client = *it;
  }
  auto version =
      ParseKubectlClientVersion(member(client, "major"), member(client, "minor"), member(client, "gitVersion"));
  if (!version.ok()) return version.error();
  const auto [maj, min] = *version;
  if (maj <= 1 && min <= 10) {
    return warnings.Write("WARN: Current kubectl (" + *path + ") version is " + std::to_string(maj) + "." +
                          std::to_string(min) + " but version 1.11 or higher required. Please update it.");
  }
  return Error();
}

}  // namespace tarvix::mk8s
