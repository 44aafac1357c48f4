// Small file systems of a test's own, which it can fill up: a tmpfs, and
// one made in an image file and loop-mounted. Each is unmounted when its
// object goes; where it could not be mounted (only root may, or a mount
// namespace's owner), Why() says why, for the test to skip with.
#pragma once

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

#include "base/fs/testing_tempdir.h"
#include "testing/process/process.h"

namespace tarvix::fs::testing {

// The first of paths that can be run; empty for none.
inline std::string FirstProgram(std::initializer_list<const char*> paths) {
  for (const char* p : paths) {
    if (::access(p, X_OK) == 0) return p;
  }
  return {};
}

// Runs program with args: empty, or what it said where it failed.
inline std::string RunTool(const std::string& program, std::vector<std::string> args) {
  tarvix::testing::ProcessOptions options;
  options.args = std::move(args);
  const auto run = tarvix::testing::RunProcess(program, options);
  return run.exitCode == 0 ? std::string() : program + " failed: " + run.err + run.out;
}

// Commits what the file system at path holds: the room a removal frees,
// and a quota's count of it.
inline void SyncFileSystem(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::syncfs(fd);
  ::close(fd);
}

// A tmpfs mounted at path (made), with options ("size=1m").
class TmpfsMount {
 public:
  TmpfsMount(std::string path, const std::string& options) : path_(std::move(path)) {
    ::mkdir(path_.c_str(), 0700);
    if (::mount("tmpfs", path_.c_str(), "tmpfs", 0, options.c_str()) != 0) {
      why_ = std::string("mounting a tmpfs is not permitted here: ") + std::strerror(errno);
    }
  }
  ~TmpfsMount() {
    if (why_.empty()) ::umount2(path_.c_str(), MNT_DETACH);
  }
  TmpfsMount(const TmpfsMount&) = delete;
  TmpfsMount& operator=(const TmpfsMount&) = delete;

  const std::string& Why() const { return why_; }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
  std::string why_;
};

// A file system made by mkfs in an image file of its own, loop-mounted:
// only root may, and only with the tools there.
class LoopMount {
 public:
  // mkfs (one of its paths) run on an image of size bytes with args before
  // the image's path.
  LoopMount(std::initializer_list<const char*> mkfs, std::vector<std::string> args, off_t size) {
    if (::geteuid() != 0) {
      why_ = "making and mounting a file system image needs root";
      return;
    }
    const std::string made = FirstProgram(mkfs), mount = FirstProgram({"/usr/bin/mount", "/bin/mount"});
    if (made.empty() || mount.empty()) {
      why_ = std::string(*mkfs.begin()) + " or mount is not installed";
      return;
    }
    const std::string image = dir_ / "fs.img";
    path_ = dir_ / "mnt";
    std::ofstream(image).close();
    if (::truncate(image.c_str(), size) != 0 || ::mkdir(path_.c_str(), 0700) != 0) {
      why_ = "no room for the image in " + dir_.path();
      return;
    }
    args.push_back(image);
    if (why_ = RunTool(made, std::move(args)); !why_.empty()) return;
    if (const std::string failed = RunTool(mount, {"-o", "loop", image, path_}); !failed.empty()) {
      why_ = "a loop image cannot be mounted here: " + failed;
      return;
    }
    mounted_ = true;
  }
  ~LoopMount() {
    if (mounted_) ::umount2(path_.c_str(), MNT_DETACH);
  }
  LoopMount(const LoopMount&) = delete;
  LoopMount& operator=(const LoopMount&) = delete;

  const std::string& Why() const { return why_; }
  const std::string& Path() const { return path_; }

 private:
  TempDir dir_;
  std::string path_;
  std::string why_;
  bool mounted_ = false;
};

}  // namespace tarvix::fs::testing
