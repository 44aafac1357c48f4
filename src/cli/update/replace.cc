#include "cli/update/replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "base/fs/file.h"
#include "base/fs/path.h"
#include "base/io/io.h"
#include "base/random/random.h"

#include "sdk/config/paths/paths.h"

namespace tarvix::update {

namespace {

// Program files are copied whole through memory; this is far above any
// build of the CLI and still bounds what a wrong path can cost.
constexpr size_t kProgramSizeLimit = size_t{1} << 30;

// Writes all of data to a new file at path with mode, synced.
Error writeNew(const std::string& path, std::string_view data, mode_t mode) {
  int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  if (fd < 0) return io::PathError("open", path, errno);
  Error err;
  while (!data.empty() && !err) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      err = io::PathError("write", path, errno);
      break;
    }
    data.remove_prefix(static_cast<size_t>(n));
  }
  if (!err && ::fchmod(fd, mode) != 0) err = io::PathError("chmod", path, errno);
  if (!err && ::fsync(fd) != 0) err = io::PathError("sync", path, errno);
  if (::close(fd) != 0 && !err) err = io::PathError("close", path, errno);
  if (err) ::unlink(path.c_str());
  return err;
}

std::string hiddenSibling(const std::string& target) {
  return fs::Join(fs::Dir(target), "." + fs::Base(target) + ".new-" + std::to_string(random::RandomUint32()));
}

}  // namespace

Error CopyFileAtomic(const std::string& source, const std::string& destination) {
  auto data = fs::ReadFile(source, kProgramSizeLimit);
  if (!data.ok()) return data.error();
  struct stat st {};
  if (::stat(source.c_str(), &st) != 0) return io::PathError("stat", source, errno);
  std::string tmp = hiddenSibling(destination);
  TARVIX_RETURN_IF_ERROR(writeNew(tmp, *data, st.st_mode & 07777));
  if (::rename(tmp.c_str(), destination.c_str()) != 0) {
    Error err = io::PathError("rename", destination, errno);
    ::unlink(tmp.c_str());
    return err;
  }
  return Error();
}

Result<std::string> StageBeside(const std::string& source, const std::string& target) {
  auto data = fs::ReadFile(source, kProgramSizeLimit);
  if (!data.ok()) return data.error();
  std::string staged = hiddenSibling(target);
  TARVIX_RETURN_IF_ERROR(writeNew(staged, *data, 0755));
  return staged;
}

Error BackupAndReplaceFile(const log::Logger& logger, const std::string& staged, const std::string& target,
                           const std::string& backupDir) {
  auto fail = [&](Error err) {
    ::unlink(staged.c_str());
    return err;
  };
  logger.Info("creating backup directory", log::String("dir", backupDir));
  if (Error err = fs::MkdirAll(backupDir, 0755)) return fail(err);
  std::string backup = fs::Join(backupDir, fs::Base(target));
  logger.Info("creating current binary backup", log::String("file", backup));
  if (Error err = CopyFileAtomic(target, backup)) return fail(errors::Wrap(err, "unable to create backup"));
  logger.Info("replace current binary with a new one", log::String("file", target));
  if (::rename(staged.c_str(), target.c_str()) != 0) {
    return fail(errors::Wrap(io::PathError("rename", target, errno), "error replacing file"));
  }
  return Error();
}

Result<std::string> BackupDir() {
  auto dir = config::GetAbsoluteDefaultConfigDir();
  if (!dir.ok()) return dir.error();
  return fs::Join(*dir, "bin", ".backup");
}

}  // namespace tarvix::update
