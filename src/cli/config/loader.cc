#include "cli/config/loader.h"

#include <errno.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include "base/fs/atomic_write.h"
#include "base/fs/file.h"
#include "base/io/io.h"
#include "base/fs/path.h"
#include "base/io/io.h"
#include "cli/errors/kinds.h"
#include "sdk/config/errors/errors.h"

namespace tarvix::cli {
namespace {

// The file a chain of symbolic links ends at (which need not exist yet), so
// that a linked profiles file stays a link and its target is what gets
// replaced. A path that is no link comes back as it is.
Result<std::string> linkTarget(std::string path) {
  for (int hops = 0; hops < 40; ++hops) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) return path;
    char buf[PATH_MAX];
    const ssize_t n = ::readlink(path.c_str(), buf, sizeof buf);
    if (n < 0) return io::PathError("readlink", path, errno);
    if (static_cast<size_t>(n) == sizeof buf) return io::PathError("readlink", path, ENAMETOOLONG);
    std::string next(buf, static_cast<size_t>(n));
    path = fs::IsAbs(next) ? next : fs::Join(fs::Dir(path), next);
  }
  return io::PathError("resolve", path, ELOOP);
}

}  // namespace

std::pair<std::string, Error> Loader::Load(const std::function<Error(const std::string& yaml)>& decode) const {
  auto path = GetConfigPathFunc();
  if (!path.ok()) return {"", path.error()};
  auto data = fs::ReadFile(*path, io::kSmallFileSizeLimit);
  if (!data.ok()) return {*path, data.error()};
  return {*path, decode(*data)};
}

Error Loader::Save(const std::string& yaml) const {
  auto path = GetConfigPathFunc();
  if (!path.ok()) return configerror::NewError(path.error());
  auto target = linkTarget(*path);
  if (!target.ok()) return clierrors::NewInternalError(target.error());
  // The directory holds keys and tokens: only its owner may look in.
  if (Error err = fs::MkdirAll(fs::Dir(*target), 0700)) return clierrors::NewInternalError(err);
  if (Error err = fs::WriteFileAtomic(*target, yaml, 0600)) return clierrors::NewInternalError(err);
  return Error();
}

}  // namespace tarvix::cli
