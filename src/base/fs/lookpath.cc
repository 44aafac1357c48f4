/*
 * Resolves a program name to a path that can be executed. A name with a slash goes straight to
 * findExecutable, and its failure is reported in detail. Any other name is joined to the PATH
 * entries in turn, where a failed check just moves the search on. Errors are wrapped with a quoted
 * prefix, so callers can still match the underlying value.
 */
#include "base/fs/lookpath.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/fs/path.h"
#include "base/io/io.h"
#include "base/text/quote.h"
#include "base/text/strings.h"

namespace tarvix::fs {
namespace {

// Nil when file is a regular file this process may execute.
Error findExecutable(const std::string& file) {
  struct stat st {};
  if (::stat(file.c_str(), &st) != 0) return io::PathError("stat", file, errno);
  // Directories often carry execute bits, which mean search permission, so the access check below
  // would let them through.
  if (S_ISDIR(st.st_mode)) return io::ErrnoError("exec", EISDIR);
  if (::faccessat(AT_FDCWD, file.c_str(), X_OK, AT_EACCESS) == 0) return Error();
  // Some sandboxes refuse the check itself; fall back to the mode bits.
  if ((errno == ENOSYS || errno == EPERM) && (st.st_mode & 0111) != 0) return Error();
  return io::ErrnoError("exec", errno == ENOSYS ? EACCES : errno);
}

std::string prefix(std::string_view name) { return "exec: " + text::Quote(name) + ": "; }

}  // namespace

const Error& ExecNotFound() {
  // One shared value for the whole process, which callers match with errors::Is whatever message
  // is wrapped around it.
  static const Error err = errors::New("executable file not found in $PATH");
  return err;
}

const Error& ExecRelative() {
  static const Error err = errors::New("cannot run executable found relative to current directory");
  return err;
}

Result<std::string> LookPath(std::string_view name, const env::Env& env) {
  if (name.find('/') != std::string_view::npos) {
    const std::string file(name);
    Error err = findExecutable(file);
    if (!err) return file;
    // A stat failure reads "stat <file>: <reason>"; the others just the reason.
    const auto* sys = errors::As<io::SystemError>(err);
    const std::string reason = sys->Op() == "stat" ? err.Message() : std::string(::strerror(sys->Errno()));
    return errors::WithMessage(err, prefix(name) + reason);
  }
  const std::string path = env.Get("PATH");
  if (!path.empty() && !name.empty()) {
    for (const std::string& entry : text::Split(path, ":")) {
      // Join cleans the result, so an empty entry and "tool" give "tool" rather than "./tool",
      // which the IsAbs test below then recognises as relative.
      const std::string candidate = Join(entry.empty() ? "." : entry, name);
      if (findExecutable(candidate)) continue;
      // A relative match ends the search with an error; later absolute entries are not tried.
      if (!IsAbs(candidate)) {
        return errors::WithMessage(ExecRelative(), prefix(name) + ExecRelative().Message());
      }
      return candidate;
    }
  }
  return errors::WithMessage(ExecNotFound(), prefix(name) + ExecNotFound().Message());
}

Result<std::string> LookPath(std::string_view name) { return LookPath(name, *env::ProcessEnv()); }

}  // namespace tarvix::fs
