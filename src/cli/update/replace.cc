#include "cli/update/replace.h"

#include <sys/stat.h>

#include <cerrno>

#include "base/fs/file.h"
#include "base/fs/path.h"
#include "base/io/io.h"

#include "sdk/config/paths/paths.h"

namespace tarvix::update {

namespace {

// Program files are copied whole through memory; this is far above any
// build of the CLI and still bounds what a wrong path can cost.
constexpr size_t kProgramSizeLimit = size_t{1} << 30;

// A program is replaced, never written in place: the installed one may be
// running, and its other names (hard links) keep the version they name.
fs::WriteOptions programOptions(mode_t mode) {
  return fs::WriteOptions{.mode = mode, .exactMode = true, .keepHardLinks = false, .sizeLimit = kProgramSizeLimit};
}

}  // namespace

Error CopyFileAtomic(const std::string& source, const std::string& destination) {
  auto data = fs::ReadFile(source, kProgramSizeLimit);
  if (!data.ok()) return data.error();
  struct stat st {};
  if (::stat(source.c_str(), &st) != 0) return io::PathError("stat", source, errno);
  return fs::WriteFileAtomic(destination, *data, programOptions(st.st_mode & 07777));
}

Result<std::unique_ptr<fs::PendingFile>> StageBeside(const std::string& source, const std::string& target) {
  auto data = fs::ReadFile(source, kProgramSizeLimit);
  if (!data.ok()) return data.error();
  auto staged = fs::PendingFile::Create(target, programOptions(0755));
  if (!staged.ok()) return staged.error();
  TARVIX_RETURN_IF_ERROR((*staged)->Write(*data));
  // Closed before it runs: a file open for writing cannot be executed.
  TARVIX_RETURN_IF_ERROR((*staged)->Close());
  return staged;
}

Error BackupAndReplaceFile(const log::Logger& logger, fs::PendingFile& staged, const std::string& target,
                           const std::string& backupDir) {
  logger.Info("creating backup directory", log::String("dir", backupDir));
  TARVIX_RETURN_IF_ERROR(fs::MkdirAll(backupDir, 0755));
  std::string backup = fs::Join(backupDir, fs::Base(target));
  logger.Info("creating current binary backup", log::String("file", backup));
  if (Error err = CopyFileAtomic(target, backup)) return errors::Wrap(err, "unable to create backup");
  logger.Info("replace current binary with a new one", log::String("file", target));
  if (Error err = staged.Commit()) return errors::Wrap(err, "error replacing file");
  return Error();
}

Result<std::string> BackupDir() {
  auto dir = config::GetAbsoluteDefaultConfigDir();
  if (!dir.ok()) return dir.error();
  return fs::Join(*dir, "bin", ".backup");
}

}  // namespace tarvix::update
