/*
 * Lets a test run code or a program without root's rights, even when the suite itself runs as
 * root. UnprivilegedUser picks the user, and GiveTo must hand over the files before RunProcessAs
 * or RunInChildAs works on them as that user. When the suite is not root, that user is the current
 * one, and the same calls go through with no change of owner or identity.
 */
#include "testing/process/unprivileged.h"

#include <grp.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

namespace tarvix::testing {
namespace {

constexpr const char* kSetpriv = "/usr/bin/setpriv";

bool isOther(const TestUser& user) { return user.uid != ::geteuid(); }

std::vector<std::string> setprivArgs(const TestUser& user) {
  return {"--reuid=" + std::to_string(user.uid), "--regid=" + std::to_string(user.gid), "--clear-groups", "--"};
}

// Whether user may search the folder st describes.
bool searchable(const TestUser& user, const struct stat& st) {
  // The first class that matches decides alone, as in the kernel: an owner facing mode 0077 is
  // refused, though others may pass.
  if (st.st_uid == user.uid) return (st.st_mode & S_IXUSR) != 0;
  if (st.st_gid == user.gid) return (st.st_mode & S_IXGRP) != 0;
  return (st.st_mode & S_IXOTH) != 0;
}

}  // namespace

TestUser UnprivilegedUser() {
  if (::geteuid() == 0) return {65534, 65534};
  return {::geteuid(), ::getegid()};
}

std::string GiveTo(const TestUser& user, const std::string& path) {
  namespace sfs = std::filesystem;
  if (!isOther(user)) return "";
  if (::access(kSetpriv, X_OK) != 0) return std::string(kSetpriv) + " is not installed to run as another user";
  std::error_code ec;
  // lchown changes a link itself, so a link inside the tree does not give away the file it points
  // to.
  const auto own = [&user](const sfs::path& p) { return ::lchown(p.c_str(), user.uid, user.gid) == 0; };
  if (!own(path)) return "cannot give " + path + " to uid " + std::to_string(user.uid);
  if (sfs::is_directory(sfs::symlink_status(path, ec))) {
    for (auto it = sfs::recursive_directory_iterator(path, ec); !ec && it != sfs::recursive_directory_iterator();
         it.increment(ec)) {
      if (!own(it->path())) return "cannot give " + it->path().string() + " to uid " + std::to_string(user.uid);
    }
  }
  // Both paths are resolved through links, so that the prefix test below compares like with like.
  const sfs::path tmp = sfs::weakly_canonical(sfs::temp_directory_path(ec));
  for (sfs::path dir = sfs::weakly_canonical(sfs::path(path)).parent_path(); !dir.empty();
       dir = dir.parent_path()) {
    struct stat st {};
    if (::stat(dir.c_str(), &st) != 0) return "cannot look at " + dir.string();
    if (!searchable(user, st)) {
      const std::string inside = dir.string();
      const bool ours = inside.rfind(tmp.string(), 0) == 0;
      // Search permission is all that is added: 0700 becomes 0701, which lets the user pass
      // through but not list the folder.
      if (!ours || ::chmod(dir.c_str(), (st.st_mode & 07777) | S_IXOTH) != 0) {
        return "uid " + std::to_string(user.uid) + " may not reach " + path + " through " + inside;
      }
    }
    // The root is its own parent, so the path would not become empty and the loop needs this end.
    if (dir == dir.root_path()) break;
  }
  // An installed setpriv may still lack the right to switch users, so one harmless run settles it.
  ProcessOptions probe;
  probe.args = setprivArgs(user);
  probe.args.push_back("/bin/true");
  if (RunProcess(kSetpriv, probe).exitCode != 0) return "setpriv cannot run a program as uid " + std::to_string(user.uid);
  return "";
}

std::optional<std::string> RunInChildAs(const TestUser& user, const std::function<std::string()>& work) {
  int fds[2];
  if (::pipe(fds) != 0) return std::nullopt;
  const pid_t pid = ::fork();
  if (pid < 0) {
    ::close(fds[0]);
    ::close(fds[1]);
    return std::nullopt;
  }
  if (pid == 0) {
    ::close(fds[0]);
    // The user ID goes last, since giving it up also gives up the right to change the groups.
    if (isOther(user) && (::setgroups(0, nullptr) != 0 || ::setresgid(user.gid, user.gid, user.gid) != 0 ||
                          ::setresuid(user.uid, user.uid, user.uid) != 0)) {
      ::_exit(3);
    }
    // This runs in a copy of the process: changes to memory are lost, and just the returned text
    // reaches the parent.
    const std::string out = work();
    const ssize_t n = ::write(fds[1], out.data(), out.size());
    ::_exit(n == static_cast<ssize_t>(out.size()) ? 0 : 4);
  }
  ::close(fds[1]);
  // Read to the end before waiting, or text larger than the pipe would block the child for good.
  std::string out;
  char buf[4096];
  for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, static_cast<size_t>(n));
  ::close(fds[0]);
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return out;
}

ProcessResult RunProcessAs(const TestUser& user, const std::string& program, const ProcessOptions& options) {
  if (!isOther(user)) return RunProcess(program, options);
  // Streams, environment and limits stay as given; setpriv replaces itself with the program, so
  // process ID and exit status are the program's.
  ProcessOptions as = options;
  as.args = setprivArgs(user);
  as.args.push_back(program);
  as.args.insert(as.args.end(), options.args.begin(), options.args.end());
  return RunProcess(kSetpriv, as);
}

}  // namespace tarvix::testing
