#include "base/fs/atomic_write.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

#include <fmt/format.h>

#include "base/fs/file.h"
#include "base/fs/path.h"
#include "base/fs/save_pause.h"
#include "base/fs/testing_mount.h"
#include "base/fs/testing_tempdir.h"
#include "base/io/io.h"
#include "base/signals/ending.h"
#include "testing/process/process.h"
#include "testing/process/unprivileged.h"

namespace tarvix::fs {
namespace {

using testing::CurrentUmask;
using testing::LoopMount;
using testing::ModeOf;
using testing::TempDir;

// The names in path, to see that no temporary file is left behind.
std::vector<std::string> Names(const std::string& path) {
  std::vector<std::string> out;
  for (const auto& e : std::filesystem::directory_iterator(path)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

TEST(AtomicWriteTest, CreatesAndReplaces) {
  TempDir dir;
  const std::string target = dir / "config.yaml";
  struct Case {
    const char* name;
    std::string data;
    mode_t mode;
  };
  const Case cases[] = {
      {"create", "a: 1\n", 0600},
      {"replace with other mode", "b: 2\n", 0644},
      {"replace with empty", "", 0600},
  };
  for (const Case& c : cases) {
    ASSERT_FALSE(WriteFileAtomic(target, c.data, c.mode)) << c.name;
    EXPECT_EQ(*ReadFile(target, io::kDocumentSizeLimit), c.data) << c.name;
    EXPECT_EQ(ModeOf(target), static_cast<int>(c.mode & ~CurrentUmask())) << c.name;
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"config.yaml"}) << c.name;
  }
}

TEST(AtomicWriteTest, FailuresLeaveNoTemporaryFile) {
  TempDir dir;
  ASSERT_FALSE(MkdirAll(dir / "occupied/child", 0700));

  Error err = WriteFileAtomic(dir / "missing/file", "x", 0600);
  EXPECT_EQ(err.Message(), "create " + (dir / "missing/file") + ": No such file or directory");
  EXPECT_TRUE(io::IsNotExist(err));

  err = WriteFileAtomic(dir / "occupied", "x", 0600);
  EXPECT_EQ(err.Message(), "replace " + (dir / "occupied") + ": not a regular file");
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"occupied"});
}

// Whatever stands at the target, links followed, that is not a regular
// file is refused before anything is written: a rename would put a file in
// place of the FIFO, device or directory that the caller named.
TEST(AtomicWriteTest, RefusesToReplaceWhatIsNotARegularFile) {
  TempDir dir;
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  ASSERT_FALSE(MkdirAll(dir / "dir", 0700));
  std::filesystem::create_symlink("fifo", dir / "link-to-fifo");
  // Only ever refused or, unfollowed, replaced as a link: the device itself
  // is never a target here.
  std::filesystem::create_symlink("/dev/null", dir / "link-to-device");
  struct Case {
    const char* name;
    std::string target;
    bool followSymlinks;
  };
  const Case cases[] = {
      {"a FIFO", dir / "fifo", false},
      {"a directory", dir / "dir", false},
      {"a link to a FIFO, followed", dir / "link-to-fifo", true},
      {"a link to a FIFO, not followed", dir / "link-to-fifo", false},
      {"a link to a device, not followed", dir / "link-to-device", false},
  };
  for (const Case& c : cases) {
    Error err = WriteFileAtomic(c.target, "x", WriteOptions{.mode = 0600, .followSymlinks = c.followSymlinks});
    EXPECT_EQ(err.Message(), "replace " + c.target + ": not a regular file") << c.name;
    auto pending = PendingFile::Create(c.target, WriteOptions{.mode = 0600, .followSymlinks = c.followSymlinks});
    ASSERT_FALSE(pending.ok()) << c.name;
    EXPECT_EQ(pending.error().Message(), "replace " + c.target + ": not a regular file") << c.name;
  }
  struct stat st {};
  EXPECT_TRUE(::lstat((dir / "fifo").c_str(), &st) == 0 && S_ISFIFO(st.st_mode));
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "link-to-fifo"));
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "link-to-device"));
  EXPECT_EQ(Names(dir.path()),
            (std::vector<std::string>{"dir", "fifo", "link-to-device", "link-to-fifo"}))
      << "no temporary file is left";
}

TEST(AtomicWriteTest, WriteErrorKeepsOldContent) {
  TempDir dir;
  const std::string target = dir / "state.yaml";
  ASSERT_FALSE(WriteFileAtomic(target, "old", 0600));

  // A file size limit makes the write itself fail (EFBIG instead of a signal).
  struct rlimit saved {};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  auto* savedHandler = ::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = saved;
  small.rlim_cur = 16;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  Error err = WriteFileAtomic(target, std::string(1000, 'n'), 0600);
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ::signal(SIGXFSZ, savedHandler);

  EXPECT_EQ(err.Message(), "write " + target + ": File too large");
  EXPECT_EQ(*ReadFile(target, io::kDocumentSizeLimit), "old");
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"state.yaml"});
}

// Links, kept modes and modes the umask must not touch.
TEST(AtomicWriteTest, OptionsDecideModeAndLinks) {
  TempDir dir;
  const mode_t savedUmask = ::umask(077);
  struct Case {
    const char* name;
    bool link;    // the target is a link to real.conf
    int oldMode;  // of real.conf before; -1: it does not exist
    WriteOptions options;
    bool wantLink;  // the target is still a link afterwards
    int wantMode;   // of the file the new content is in
  };
  const Case cases[] = {
      {"new file, umask applies", false, -1, {.mode = 0755}, false, 0700},
      {"new file, exact mode", false, -1, {.mode = 0755, .exactMode = true}, false, 0755},
      {"kept mode of an existing file", false, 0640, {.mode = 0600, .keepMode = true}, false, 0640},
      {"kept mode only for an existing file",
       false,
       -1,
       {.mode = 0644, .exactMode = true, .keepMode = true},
       false,
       0644},
      {"followed link keeps the link and the target's mode",
       true,
       0604,
       {.mode = 0600, .keepMode = true, .followSymlinks = true},
       true,
       0604},
      {"link to a missing file creates the file", true, -1, {.mode = 0600, .followSymlinks = true}, true, 0600},
      {"link not followed is replaced", true, 0644, {.mode = 0755, .exactMode = true}, false, 0755},
      {"link not followed keeps no mode of its target",
       true,
       0604,
       {.mode = 0750, .exactMode = true, .keepMode = true},
       false,
       0750},
      {"replaced without syncs", false, 0640, {.mode = 0644, .sync = false}, false, 0600},
      {"kept mode less the bits dropped", false, 0664, {.mode = 0600, .keepMode = true, .keptModeDrops = 077}, false,
       0600},
      {"kept mode with none of the dropped bits", false, 0750,
       {.mode = 0600, .keepMode = true, .keptModeDrops = 077}, false, 0700},
      {"dropped bits of a new file: the mode as given", false, -1,
       {.mode = 0644, .exactMode = true, .keepMode = true, .keptModeDrops = 077}, false, 0644},
  };
  for (const Case& c : cases) {
    std::filesystem::remove_all(dir / "sub");
    ASSERT_FALSE(MkdirAll(dir / "sub", 0700));
    const std::string real = dir / "sub/real.conf";
    const std::string target = c.link ? dir / "sub/link.conf" : real;
    if (c.oldMode >= 0) {
      ASSERT_FALSE(
          WriteFileAtomic(real, "old", WriteOptions{.mode = static_cast<mode_t>(c.oldMode), .exactMode = true}));
    }
    if (c.link) std::filesystem::create_symlink("real.conf", target);

    ASSERT_FALSE(WriteFileAtomic(target, "new", c.options)) << c.name;
    EXPECT_EQ(std::filesystem::is_symlink(target), c.wantLink) << c.name;
    const std::string written = c.wantLink ? real : target;
    EXPECT_EQ(*ReadFile(written, io::kDocumentSizeLimit), "new") << c.name;
    EXPECT_EQ(ModeOf(written), c.wantMode) << c.name;
    if (c.link && !c.wantLink && c.oldMode >= 0) EXPECT_EQ(*ReadFile(real, io::kDocumentSizeLimit), "old") << c.name;
  }
  ::umask(savedUmask);
}

// A file with another name keeps it unless the writer says otherwise: both
// names show the new content, through a link too, with the file's mode; a
// dropped file leaves it as it was; without other names the file is
// replaced as usual.
TEST(AtomicWriteTest, ACopyOverAFileWaitsForAnotherCopysLock) {
  TempDir dir;
  const std::string real = dir / "real.txt", other = dir / "other.txt";
  ASSERT_FALSE(WriteFileAtomic(real, "old", WriteOptions{.mode = 0600}));
  std::filesystem::create_hard_link(real, other);
  // Another save copying over the file holds the kernel's lock of it.
  const int held = ::open(real.c_str(), O_RDONLY | O_CLOEXEC);
  ASSERT_GE(held, 0);
  ASSERT_EQ(::flock(held, LOCK_EX), 0);
  const std::string content(200000, 'n');
  Error committed;
  std::thread save([&] { committed = WriteFileAtomic(real, content, WriteOptions{.mode = 0600, .keepMode = true}); });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(*ReadFile(other, io::kDocumentSizeLimit), "old") << "written while another copy held the file";
  ::close(held);
  save.join();
  EXPECT_FALSE(committed) << committed.Message();
  EXPECT_EQ(*ReadFile(other, io::kDocumentSizeLimit), content);
}

TEST(AtomicWriteTest, KeepsHardLinksUnlessTold) {
  TempDir dir;
  struct Case {
    const char* name;
    bool hardLink;  // other.txt is a second name of real.txt
    bool viaSymlink;
    bool keep;
    bool wantShared;  // other.txt shows the new content
  };
  const Case cases[] = {
      {"second name kept", true, false, true, true},
      {"through a symbolic link", true, true, true, true},
      {"told not to: the other name keeps the old file", true, false, false, false},
      {"a single name is replaced", false, false, true, false},
  };
  // Every writer keeps them unless it says otherwise.
  EXPECT_TRUE(WriteOptions{}.keepHardLinks);
  const WriteOptions base{.mode = 0644, .keepMode = true, .followSymlinks = true};
  for (const Case& c : cases) {
    std::filesystem::remove_all(dir / "sub");
    ASSERT_FALSE(MkdirAll(dir / "sub", 0700));
    const std::string real = dir / "sub/real.txt", other = dir / "sub/other.txt";
    ASSERT_FALSE(WriteFileAtomic(real, std::string(100000, 'o'), WriteOptions{.mode = 0600, .exactMode = true}));
    if (c.hardLink) std::filesystem::create_hard_link(real, other);
    std::string target = real;
    if (c.viaSymlink) {
      target = dir / "sub/link.txt";
      std::filesystem::create_symlink("real.txt", target);
    }
    WriteOptions options = base;
    options.keepHardLinks = c.keep;
    {
      auto dropped = PendingFile::Create(target, options);
      ASSERT_TRUE(dropped.ok()) << c.name;
      ASSERT_FALSE((*dropped)->Write("half"));
    }
    EXPECT_EQ(ReadFile(real, io::kDocumentSizeLimit)->size(), 100000u) << c.name << ": dropped";
    const std::string content = std::string(70000, 'n') + "end";
    ASSERT_FALSE(WriteFileAtomic(target, content, options)) << c.name;
    EXPECT_EQ(*ReadFile(real, io::kDocumentSizeLimit), content) << c.name;
    EXPECT_EQ(ModeOf(real), 0600) << c.name;
    if (c.viaSymlink) EXPECT_TRUE(std::filesystem::is_symlink(target)) << c.name;
    if (c.hardLink) {
      EXPECT_EQ(*ReadFile(other, io::kDocumentSizeLimit) == content, c.wantShared) << c.name;
      EXPECT_EQ(std::filesystem::hard_link_count(real), c.wantShared ? 2u : 1u) << c.name;
    }
    std::vector<std::string> names = {"other.txt", "real.txt"};
    if (!c.hardLink) names = {"real.txt"};
    if (c.viaSymlink) names = {"link.txt", "other.txt", "real.txt"};
    EXPECT_EQ(Names(dir / "sub"), names) << c.name << ": no temporary file left";
  }
  // A writer that keeps no mode gives the file rewritten in place the mode
  // a new file would get: others lose what they could read.
  const std::string real = dir / "sub/real.txt";
  ASSERT_FALSE(WriteFileAtomic(real, "old", WriteOptions{.mode = 0644, .exactMode = true}));
  std::filesystem::create_hard_link(real, dir / "sub/other.txt");
  ASSERT_FALSE(WriteFileAtomic(real, "token", WriteOptions{.mode = 0600}));
  EXPECT_EQ(std::filesystem::hard_link_count(real), 2u);
  EXPECT_EQ(ModeOf(real), static_cast<int>(0600 & ~CurrentUmask()));
  EXPECT_EQ(*ReadFile(dir / "sub/other.txt", io::kDocumentSizeLimit), "token");
}

TEST(AtomicWriteTest, ResolveSymlinks) {
  TempDir dir;
  ASSERT_FALSE(MkdirAll(dir / "a/b", 0700));
  std::filesystem::create_symlink("b/file", dir / "a/rel");
  std::filesystem::create_symlink(dir / "a/rel", dir / "abs");
  std::filesystem::create_symlink("loop2", dir / "loop1");
  std::filesystem::create_symlink("loop1", dir / "loop2");
  EXPECT_EQ(*ResolveSymlinks(dir / "abs"), dir / "a/b/file");
  EXPECT_EQ(*ResolveSymlinks(dir / "plain"), dir / "plain");
  auto loop = ResolveSymlinks(dir / "loop1");
  ASSERT_FALSE(loop.ok());
  EXPECT_EQ(loop.error().Message(), "resolve " + (dir / "loop1") + ": Too many levels of symbolic links");
}

TEST(AtomicWriteTest, PendingFileReplacesOnlyOnCommit) {
  TempDir dir;
  const std::string target = dir / "key.json";
  ASSERT_FALSE(WriteFileAtomic(target, "old", 0644));
  {
    auto dropped = PendingFile::Create(target, 0600);
    ASSERT_TRUE(dropped.ok()) << dropped.error().Message();
    EXPECT_EQ(ModeOf((*dropped)->TempPath()), static_cast<int>(0600 & ~CurrentUmask()));
    ASSERT_FALSE((*dropped)->Write("half"));
    EXPECT_EQ(*ReadFile(target, io::kDocumentSizeLimit), "old");
  }
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"key.json"}) << "a dropped file leaves nothing";
  EXPECT_EQ(*ReadFile(target, io::kDocumentSizeLimit), "old");

  auto file = PendingFile::Create(target, 0600);
  ASSERT_TRUE(file.ok());
  ASSERT_FALSE((*file)->Write("new "));
  ASSERT_FALSE((*file)->Write("text"));
  ASSERT_FALSE((*file)->Commit());
  EXPECT_EQ(*ReadFile(target, io::kDocumentSizeLimit), "new text");
  EXPECT_EQ(ModeOf(target), static_cast<int>(0600 & ~CurrentUmask()));
  EXPECT_EQ((*file)->Commit().Message(), "rename " + target + ": Bad file descriptor") << "once only";
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"key.json"});
}

// A pending file closed before its Commit is complete on disk and can be
// used by its temporary path (a program run, with nothing open for writing
// it); it takes no more writes, and stays pending: removed when dropped,
// put in place by Commit, in place of a file with other names too.
TEST(AtomicWriteTest, AClosedPendingFileIsCompleteBeforeItsCommit) {
  TempDir dir;
  const std::string target = dir / "tarvix", second = dir / "second";
  const std::string program = "#!/bin/sh\necho staged\n";
  for (const bool commit : {false, true}) {
    for (const bool linked : {false, true}) {
      std::filesystem::remove(second);
      ASSERT_FALSE(WriteFileAtomic(target, "old", 0755));
      if (linked) std::filesystem::create_hard_link(target, second);
      const std::string at = std::string(commit ? "committed" : "dropped") + (linked ? ", linked" : "");
      {
        auto file = PendingFile::Create(target, WriteOptions{.mode = 0755, .exactMode = true});
        ASSERT_TRUE(file.ok()) << at;
        ASSERT_FALSE((*file)->Write(program)) << at;
        ASSERT_FALSE((*file)->Close()) << at;
        ASSERT_FALSE((*file)->Close()) << at << ": closing again does nothing";
        EXPECT_EQ((*file)->Write("more").Message(), "write " + target + ": Bad file descriptor") << at;
        const auto ran = tarvix::testing::RunProcess((*file)->TempPath(), tarvix::testing::ProcessOptions{});
        EXPECT_EQ(ran.out, "staged\n") << at << ": " << ran.err;
        EXPECT_EQ(*ReadFile(target, io::kDocumentSizeLimit), "old") << at;
        if (commit) ASSERT_FALSE((*file)->Commit()) << at;
      }
      EXPECT_EQ(*ReadFile(target, io::kDocumentSizeLimit), commit ? program : "old") << at;
      if (linked) EXPECT_EQ(*ReadFile(second, io::kDocumentSizeLimit), commit ? program : "old") << at;
      EXPECT_EQ(ModeOf(target), 0755) << at;
      EXPECT_EQ(Names(dir.path()).size(), linked ? 2u : 1u) << at << ": no temporary file is left";
    }
  }
}

// A temporary file that no signal would remove is not made: with every
// place of the signal handler taken, the save fails naming why and leaves
// the file as it was.
TEST(AtomicWriteTest, ASaveTheSignalHandlerCannotTakeIsNotMade) {
  TempDir dir;
  const std::string target = dir / "config.yaml";
  ASSERT_FALSE(WriteFileAtomic(target, "old", 0600));
  std::vector<std::unique_ptr<signals::Registration>> taken;
  while (true) {
    auto r = signals::RemoveOnSignal(dir / ("other-" + std::to_string(taken.size())));
    if (!r.ok()) break;
    taken.push_back(std::move(r).value());
  }
  ASSERT_EQ(taken.size(), static_cast<size_t>(signals::kMaxRegistrations));
  const Error err = WriteFileAtomic(target, "new", 0600);
  EXPECT_EQ(err.Message().rfind("create " + target + ": cannot remove " + dir.path() + "/.config.yaml.", 0), 0u)
      << err.Message();
  EXPECT_NE(err.Message().find(".tmp on a signal: 32 paths are registered already"), std::string::npos)
      << err.Message();
  EXPECT_EQ(*ReadFile(target, io::kDocumentSizeLimit), "old");
  EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"config.yaml"}) << "no temporary file is left";
  taken.pop_back();
  EXPECT_FALSE(WriteFileAtomic(target, "new", 0600)) << "once a place is free";
}

// What saves of a file left beside it, killed before their end: their
// temporary files, by their exact pattern, and only those this user made.
TEST(AtomicWriteTest, RemoveLeftTemporariesTakesOnlyTheSavesOwnFiles) {
  TempDir dir;
  const std::string target = dir / "config.yaml";
  ASSERT_FALSE(WriteFileAtomic(target, "text", 0600));
  struct Case {
    const char* name;
    bool removed;
  };
  const Case files[] = {
      {".config.yaml.123.tmp", true},
      {".config.yaml.0.tmp", true},
      {".config.yaml.4294967295.tmp", true},
      {".config.yaml.12345678901.tmp", false},  // more digits than a 32-bit number has
      {".config.yaml..tmp", false},
      {".config.yaml.12a.tmp", false},
      {".config.yaml.123.kept", false},
      {".config.yaml.123.tmp~", false},
      {"config.yaml.123.tmp", false},
      {".config.yml.123.tmp", false},
      {".other.yaml.123.tmp", false},
  };
  for (const Case& c : files) std::ofstream(dir / c.name) << "half";
  ASSERT_FALSE(MkdirAll(dir / ".config.yaml.7.tmp", 0700));
  std::filesystem::create_symlink("config.yaml", dir / ".config.yaml.8.tmp");
  // One of another user's, where this one is root and can make it so.
  const bool foreign = ::geteuid() == 0;
  if (foreign) {
    std::ofstream(dir / ".config.yaml.9.tmp") << "another's";
    ASSERT_EQ(::chown((dir / ".config.yaml.9.tmp").c_str(), 65534, 65534), 0);
  }
  RemoveLeftTemporaries(target);
  for (const Case& c : files) EXPECT_EQ(std::filesystem::exists(dir / c.name), !c.removed) << c.name;
  EXPECT_TRUE(std::filesystem::is_directory(dir / ".config.yaml.7.tmp")) << "a folder";
  EXPECT_TRUE(std::filesystem::is_symlink(dir / ".config.yaml.8.tmp")) << "a link";
  if (foreign) EXPECT_TRUE(std::filesystem::exists(dir / ".config.yaml.9.tmp")) << "another user's";
  EXPECT_EQ(*ReadFile(target, io::kDocumentSizeLimit), "text");
  RemoveLeftTemporaries(dir / "missing/config.yaml");
}

// A content past the limit its reader takes is refused before anything is
// written, whole or streamed: the target stays as it was and no temporary
// file is left. A content of the limit itself is written.
TEST(AtomicWriteTest, ContentPastTheSizeLimitIsRefused) {
  TempDir dir;
  const std::string target = dir / "config.yaml";
  struct Case {
    const char* name;
    size_t limit;
    std::vector<std::string> writes;  // one: WriteFileAtomic; more: a PendingFile
    bool written;
  };
  const Case cases[] = {
      {"the limit itself", 10, {"0123456789"}, true},
      {"one byte past it", 10, {"0123456789+"}, false},
      {"no limit", 0, {std::string(2 << 20, 'x')}, true},
      {"streamed up to the limit", 10, {"01234", "56789"}, true},
      {"streamed past it", 10, {"012345", "6789+"}, false},
  };
  for (const Case& c : cases) {
    ASSERT_FALSE(WriteFileAtomic(target, "old", 0600)) << c.name;
    const WriteOptions options{.mode = 0600, .sizeLimit = c.limit};
    std::string all;
    Error err;
    if (c.writes.size() == 1) {
      all = c.writes[0];
      err = WriteFileAtomic(target, all, options);
    } else {
      auto file = PendingFile::Create(target, options);
      ASSERT_TRUE(file.ok()) << c.name;
      for (const auto& w : c.writes) {
        all += w;
        if ((err = (*file)->Write(w))) break;
      }
      if (!err) err = (*file)->Commit();
      EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"config.yaml"}) << c.name << ": before the file goes";
    }
    EXPECT_EQ(Names(dir.path()), std::vector<std::string>{"config.yaml"}) << c.name;
    if (c.written) {
      EXPECT_FALSE(err) << c.name << ": " << err.Message();
      EXPECT_EQ(*ReadFile(target, io::kDocumentSizeLimit), all) << c.name;
      continue;
    }
    EXPECT_EQ(err.Message(), "write " + target + ": would exceed the size limit of 10 bytes") << c.name;
    EXPECT_NE(errors::As<io::WouldExceedLimitError>(err), nullptr) << c.name;
    EXPECT_EQ(*ReadFile(target, io::kDocumentSizeLimit), "old") << c.name;
  }
}

// Where a signal that ends the process comes in a save: before the rename,
// which undoes the save, or in a step that finishes it first.
enum class SignalAt { kCreated, kWritten, kRenaming, kRewritingInPlace };

// Runs a save of "new" over a target holding "old" (with a second name
// when it is rewritten in place) and ends by sig at the given step; the
// steps are stretched to 200 ms each, and the signal is sent 100 ms into
// the step that finishes the save (Commit's second pause), counted from
// when that step began, so that a loaded machine cannot send it early.
[[noreturn]] void saveEndedBySignal(const std::string& target, SignalAt at, int sig) {
  const bool inPlace = at == SignalAt::kRewritingInPlace;
  auto file = PendingFile::Create(target, WriteOptions{.mode = 0600, .keepHardLinks = inPlace});
  if (!file.ok()) ::_exit(3);
  if (at == SignalAt::kCreated) ::raise(sig);
  if ((*file)->Write("new")) ::_exit(4);
  if (at == SignalAt::kWritten) ::raise(sig);
  testing::SetSavePause(std::chrono::milliseconds(200));
  const int held = testing::SavePausesBegun() + 2;
  std::thread([sig, held] {
    // Past the pause that opens Commit, halfway through the held step.
    while (testing::SavePausesBegun() < held) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ::kill(::getpid(), sig);
  }).detach();
  (void)(*file)->Commit();
  // The held signal ends the process as the step ends; the end of the
  // save's last pause is as far as it may get.
  std::this_thread::sleep_for(std::chrono::seconds(5));
  ::_exit(5);
}

TEST(AtomicWriteDeathTest, ASignalFinishesOrUndoesTheSave) {
  struct Case {
    const char* name;
    SignalAt at;
    std::string want;
  };
  const Case cases[] = {
      {"the temporary file made", SignalAt::kCreated, "old"},
      {"the temporary file written", SignalAt::kWritten, "old"},
      {"the rename", SignalAt::kRenaming, "new"},
      {"a rewrite in place", SignalAt::kRewritingInPlace, "new"},
  };
  for (int sig : {SIGINT, SIGTERM, SIGHUP}) {
    for (const Case& c : cases) {
      TempDir dir;
      const std::string target = dir / "config.yaml", second = dir / "second";
      ASSERT_FALSE(WriteFileAtomic(target, "old", 0600));
      std::vector<std::string> names = {"config.yaml"};
      if (c.at == SignalAt::kRewritingInPlace) {
        std::filesystem::create_hard_link(target, second);
        names.push_back("second");
      }
      EXPECT_EXIT(saveEndedBySignal(target, c.at, sig), ::testing::KilledBySignal(sig), "")
          << c.name << ", " << strsignal(sig);
      EXPECT_EQ(*ReadFile(target, io::kDocumentSizeLimit), c.want) << c.name << ", " << strsignal(sig);
      if (c.at == SignalAt::kRewritingInPlace) EXPECT_EQ(*ReadFile(second, io::kDocumentSizeLimit), c.want);
      EXPECT_EQ(Names(dir.path()), names) << c.name << ", " << strsignal(sig) << ": nothing of the save is left";
    }
  }
}

// The faults the in-place rewrite meets: a reservation refused or not
// supported, writes that stop after a number of bytes, and a disk that is
// full past an offset (a file system that cannot reserve, filled up).
struct Faults {
  static inline int reserveErr = 0;  // 0: the system's reservation
  static inline size_t writeBudget = SIZE_MAX;
  static inline int writeErr = 0;
  static inline off_t fullPast = -1;  // -1: room everywhere
  static inline int keepNameErr = 0;

  static int keepName(const char*, const char*) { return keepNameErr; }

  static int reserve(int fd, off_t size) {
    if (reserveErr != 0) return reserveErr;
    return ::fallocate(fd, FALLOC_FL_KEEP_SIZE, 0, size) == 0 ? 0 : errno;
  }
  static ssize_t write(int fd, const void* data, size_t size, off_t at) {
    // A full disk takes the bytes before it, then none.
    if (fullPast >= 0 && at + static_cast<off_t>(size) > fullPast) {
      if (at >= fullPast) {
        errno = ENOSPC;
        return -1;
      }
      size = static_cast<size_t>(fullPast - at);
    }
    if (writeBudget == 0) {
      errno = writeErr;
      return -1;
    }
    const ssize_t n = ::pwrite(fd, data, std::min(size, writeBudget), at);
    if (n > 0) writeBudget -= static_cast<size_t>(n);
    return n;
  }
};

class InPlaceFaults {
 public:
  InPlaceFaults(int reserveErr, size_t writeBudget, int writeErr, off_t fullPast = -1, int keepNameErr = 0) {
    Faults::reserveErr = reserveErr;
    Faults::writeBudget = writeBudget;
    Faults::writeErr = writeErr;
    Faults::fullPast = fullPast;
    Faults::keepNameErr = keepNameErr;
    testing::SetInPlaceHooksForTest({.reserve = Faults::reserve,
                                     .write = Faults::write,
                                     .keepName = keepNameErr != 0 ? Faults::keepName : nullptr});
  }
  ~InPlaceFaults() { testing::SetInPlaceHooksForTest({}); }
};

// The file's names are the old content or the new, whole; a name never
// holds a part of the new unless the error names the copy that holds all
// of it. A full disk, met at any step of the rewrite, leaves the old
// content whole: where the file system cannot reserve, the part of the
// new content past the old end is written first and cut off again. So
// does a failure before the first old byte is overwritten, which leaves no
// copy either, and a copy that cannot be given its kept name first.
TEST(AtomicWriteTest, InPlaceRewriteLosesNoContent) {
  TempDir dir;
  const std::string oldText(100000, 'o');
  const std::string longer = std::string(300000, 'n') + "end", shorter = std::string(50000, 'n') + "end";
  const off_t oldSize = static_cast<off_t>(oldText.size());
  const size_t growth = longer.size() - oldText.size();
  struct Case {
    const char* name;
    int reserveErr;
    size_t writeBudget;
    int writeErr;
    off_t fullPast;  // -1: no full disk
    std::string wantErr;  // before "; the file may now hold part of the new content"
    bool kept;            // the copy stays, named in the error
    bool shorterText = false;
    int keepNameErr = 0;
  };
  const Case cases[] = {
      {"no room to reserve: nothing is overwritten", ENOSPC, SIZE_MAX, 0, -1, "write {}: No space left on device",
       false},
      {"over quota", EDQUOT, SIZE_MAX, 0, -1, "write {}: Disk quota exceeded", false},
      {"an I/O error after the reservation", 0, 65536, EIO, -1, "write {}: Input/output error", true},
      {"an I/O error at the first byte: nothing is overwritten", 0, 0, EIO, -1, "write {}: Input/output error",
       false},
      {"no reservation, the disk full at the old end: cut back", EOPNOTSUPP, SIZE_MAX, 0, oldSize,
       "write {}: No space left on device", false},
      {"no reservation, the disk full partway past the old end: cut back", EOPNOTSUPP, SIZE_MAX, 0,
       oldSize + 70000, "write {}: No space left on device", false},
      {"no reservation, over quota partway past the old end", EOPNOTSUPP, 1000, EDQUOT, -1,
       "write {}: Disk quota exceeded", false},
      {"no reservation, an I/O error at the first old byte: cut back", EOPNOTSUPP, growth, EIO, -1,
       "write {}: Input/output error", false},
      {"no reservation, an I/O error once the old content is overwritten", EOPNOTSUPP, growth + 1000, EIO, -1,
       "write {}: Input/output error", true},
      {"no reservation, a shorter content on a full disk", EOPNOTSUPP, SIZE_MAX, 0, oldSize, "", false, true},
      {"no reservation on the file system, room enough", EOPNOTSUPP, SIZE_MAX, 0, -1, "", false},
      {"room reserved", 0, SIZE_MAX, 0, -1, "", false},
      {"no room for the copy's kept name", 0, SIZE_MAX, 0, -1, "write {}: Disk quota exceeded", false, false, EDQUOT},
      {"the copy's kept name refused", 0, SIZE_MAX, 0, -1,
       "keep the new content beside {}: Operation not permitted", false, false, EPERM},
  };
  for (const Case& c : cases) {
    const std::string& newText = c.shorterText ? shorter : longer;
    std::filesystem::remove_all(dir / "sub");
    ASSERT_FALSE(MkdirAll(dir / "sub", 0700));
    const std::string real = dir / "sub/real.txt", other = dir / "sub/other.txt";
    ASSERT_FALSE(WriteFileAtomic(real, oldText, WriteOptions{.mode = 0640, .exactMode = true}));
    std::filesystem::create_hard_link(real, other);
    Error err;
    {
      InPlaceFaults faults(c.reserveErr, c.writeBudget, c.writeErr, c.fullPast, c.keepNameErr);
      err = WriteFileAtomic(real, newText, WriteOptions{.mode = 0600, .keepMode = true, .keepHardLinks = true});
    }
    EXPECT_EQ(std::filesystem::hard_link_count(real), 2u) << c.name;
    const std::string realText = *ReadFile(real, io::kDocumentSizeLimit);
    EXPECT_EQ(*ReadFile(other, io::kDocumentSizeLimit), realText) << c.name;
    std::vector<std::string> names = Names(dir / "sub");
    if (c.wantErr.empty()) {
      EXPECT_FALSE(err) << c.name << ": " << err.Message();
      EXPECT_EQ(realText, newText) << c.name;
      EXPECT_EQ(names, (std::vector<std::string>{"other.txt", "real.txt"})) << c.name;
      continue;
    }
    const std::string want = fmt::format(fmt::runtime(c.wantErr), real);
    if (!c.kept) {
      EXPECT_EQ(err.Message(), want + "; the file is left as it was") << c.name;
      EXPECT_EQ(realText, oldText) << c.name << ": the old content, whole";
      EXPECT_EQ(names, (std::vector<std::string>{"other.txt", "real.txt"})) << c.name << ": no copy";
      continue;
    }
    const std::string keptAt = "; the file may now hold part of the new content, which is kept whole in ";
    ASSERT_EQ(err.Message().substr(0, want.size() + keptAt.size()), want + keptAt) << c.name << ": " << err.Message();
    const std::string tmp = err.Message().substr(want.size() + keptAt.size());
    EXPECT_EQ(fs::Dir(tmp), dir / "sub") << c.name;
    EXPECT_TRUE(tmp.ends_with(".kept")) << c.name << ": " << tmp;
    EXPECT_EQ(*ReadFile(tmp, io::kDocumentSizeLimit), newText) << c.name << ": the new content, whole";
    EXPECT_EQ(ModeOf(tmp), 0640) << c.name << ": with the mode the file keeps";
    RemoveLeftTemporaries(real);
    EXPECT_TRUE(std::filesystem::exists(tmp)) << c.name << ": no later save takes it for one that was left";
    EXPECT_EQ(names.size(), 3u) << c.name;
    EXPECT_NE(errors::As<io::SystemError>(err), nullptr) << c.name << ": the system's error is kept";
  }
}

// After a save of newText over a file of two names that held oldText: the
// save made where the disk had room for it, else refused for want of it,
// and each name the one content or the other, whole.
void expectWholeOnBothNames(const char* name, const Error& err, bool fits, const std::string& real,
                            const std::string& second, const std::string& oldText, const std::string& newText) {
  if (fits) {
    EXPECT_FALSE(err) << name << ": " << err.Message();
  } else {
    EXPECT_EQ(err.Message(), "write " + real + ": No space left on device; the file is left as it was") << name;
  }
  const std::string& want = fits ? newText : oldText;
  EXPECT_TRUE(*ReadFile(real, io::kDocumentSizeLimit) == want) << name;
  EXPECT_TRUE(*ReadFile(second, io::kDocumentSizeLimit) == want) << name;
}

// A small file system that fills up: the reservation, or where none is made
// the growth written first, stops the rewrite before the old content is
// touched. Needs the right to mount; skipped without it.
TEST(AtomicWriteTest, InPlaceRewriteOnAFullDisk) {
  TempDir dir;
  const testing::TmpfsMount small(dir / "small", "size=1m");
  if (!small.Why().empty()) GTEST_SKIP() << small.Why();
  const std::string& mnt = small.Path();
  const std::string real = mnt + "/out.txt", second = mnt + "/second";
  const std::string oldText(100 << 10, 'o'), filler(400 << 10, 'f');
  ASSERT_FALSE(WriteFileAtomic(mnt + "/filler", filler, 0600));
  struct Case {
    const char* name;
    int reserveErr;
    size_t newSize;
    bool fits;
  };
  // 1 MiB holds the old text, the filler and the temporary copy of 400 KiB,
  // but not the 300 KiB the file grows by beside them.
  const Case cases[] = {
      {"reserved", 0, 400 << 10, false},
      {"no reservation: the growth written first", EOPNOTSUPP, 400 << 10, false},
      {"room enough", 0, 200 << 10, true},
  };
  for (const Case& c : cases) {
    ::unlink(second.c_str());
    ASSERT_FALSE(WriteFileAtomic(real, oldText, 0600)) << c.name;
    std::filesystem::create_hard_link(real, second);
    const std::string newText(c.newSize, 'n');
    Error err;
    {
      InPlaceFaults faults(c.reserveErr, SIZE_MAX, 0);
      err = WriteFileAtomic(real, newText, WriteOptions{.mode = 0600, .keepHardLinks = true});
    }
    expectWholeOnBothNames(c.name, err, c.fits, real, second, oldText, newText);
    EXPECT_EQ(Names(mnt), (std::vector<std::string>{"filler", "out.txt", "second"})) << c.name;
  }
}

// The blocks the file system at path has free.
unsigned long long freeBlocks(const std::string& path) {
  struct statvfs vfs {};
  return ::statvfs(path.c_str(), &vfs) == 0 ? vfs.f_bfree : 0;
}

// A file system that cannot reserve room (ext2), filled up to a few blocks:
// the rewrite writes the part of the new content past the old end first,
// and a disk that cannot take it leaves every name the old content whole,
// also where the free room would hold the bytes the file grows by but not
// the block the file system then needs to find them (a file past twelve
// blocks is addressed through one more). Needs root's rights to make and
// mount an image, and the tools; skipped without them.
TEST(AtomicWriteTest, InPlaceRewriteOnAFileSystemThatCannotReserve) {
  const LoopMount image({"/usr/sbin/mkfs.ext2", "/sbin/mkfs.ext2"}, {"-q", "-F", "-b", "4096", "-m", "0", "-N", "2048"},
                        4 << 20);
  if (!image.Why().empty()) GTEST_SKIP() << image.Why();
  const std::string& mnt = image.Path();
  {
    const int probe = ::open((mnt + "/probe").c_str(), O_RDWR | O_CREAT, 0600);
    ASSERT_GE(probe, 0);
    const bool reserves = ::fallocate(probe, FALLOC_FL_KEEP_SIZE, 0, 4096) == 0;
    ::close(probe);
    ::unlink((mnt + "/probe").c_str());
    if (reserves) GTEST_SKIP() << "the file system reserves room";
  }
  // Twelve blocks of 4 KiB, and 2,000 bytes more: one more block of data
  // and the block that addresses it.
  const std::string oldText(47982, 'o'), newText = std::string(49982 - 4, 'n') + "end\n";
  const std::string real = mnt + "/config.yaml", second = mnt + "/second";
  // What the temporary copy of the new content takes.
  const unsigned long long before = freeBlocks(mnt);
  ASSERT_FALSE(WriteFileAtomic(mnt + "/copy", newText, 0600));
  const unsigned long long copyBlocks = before - freeBlocks(mnt);
  ::unlink((mnt + "/copy").c_str());
  struct Case {
    const char* name;
    unsigned long long freeBeside;  // blocks free beside the temporary copy
    bool fits;
  };
  const Case cases[] = {
      {"no block free", 0, false},
      {"one block free: room for the bytes, not for the block that finds them", 1, false},
      {"two blocks free", 2, true},
  };
  for (const Case& c : cases) {
    for (const auto& e : std::filesystem::directory_iterator(mnt)) {
      if (e.path().filename() != "lost+found") std::filesystem::remove(e.path());
    }
    ASSERT_FALSE(WriteFileAtomic(real, oldText, 0600)) << c.name;
    std::filesystem::create_hard_link(real, second);
    // Files of a block each fill the disk; each one removed frees a block.
    std::vector<std::string> fillers;
    for (int i = 0;; ++i) {
      const std::string filler = mnt + "/filler" + std::to_string(i);
      const int fd = ::open(filler.c_str(), O_WRONLY | O_CREAT, 0600);
      // The folder's own list of names can need a block of its own: then the
      // disk is full before the name is made.
      if (fd < 0 && errno == ENOSPC) break;
      ASSERT_GE(fd, 0) << c.name << ": " << std::strerror(errno);
      const std::string block(4096, 'f');
      const bool whole = ::write(fd, block.data(), block.size()) == static_cast<ssize_t>(block.size());
      ::close(fd);
      if (!whole) {
        ::unlink(filler.c_str());
        break;
      }
      fillers.push_back(filler);
    }
    while (freeBlocks(mnt) < copyBlocks + c.freeBeside && !fillers.empty()) {
      ::unlink(fillers.back().c_str());
      fillers.pop_back();
    }
    ASSERT_EQ(freeBlocks(mnt), copyBlocks + c.freeBeside) << c.name;
    const Error err = WriteFileAtomic(real, newText, WriteOptions{.mode = 0600, .keepHardLinks = true});
    expectWholeOnBothNames(c.name, err, c.fits, real, second, oldText, newText);
    std::vector<std::string> names = Names(mnt);
    std::erase_if(names, [](const std::string& n) { return n.starts_with("filler"); });
    EXPECT_EQ(names, (std::vector<std::string>{"config.yaml", "lost+found", "second"})) << c.name;
  }
}

// A text of size bytes in lines, one letter throughout: any mix of two
// such texts shows.
std::string linesOf(char letter, size_t size) {
  std::string text(size, letter);
  for (size_t at = 99; at < size; at += 100) text[at] = '\n';
  return text;
}

// A btrfs image of its own, whose overwrites take new blocks (mixed: data
// and the file system's own records in one pool).
std::unique_ptr<LoopMount> btrfsImage(bool mixed = false) {
  std::vector<std::string> args = {"-q", "-f"};
  if (mixed) args.push_back("--mixed");
  return std::make_unique<LoopMount>(
      std::initializer_list<const char*>{"/usr/sbin/mkfs.btrfs", "/sbin/mkfs.btrfs", "/usr/bin/mkfs.btrfs"}, args,
      mixed ? off_t{32} << 20 : off_t{114} << 20);
}

// Fills the file system at mnt but for room blocks of 4 KiB: a file of
// that many blocks is made first, then one file takes all the room that is
// left, to its last byte, and the first file goes again. Removing a file
// takes no room, where even a cut of one may.
void fillBut(const std::string& mnt, int room) {
  const std::string kept = mnt + "/room";
  std::ofstream(kept) << std::string(static_cast<size_t>(room) * 4096, 'r');
  testing::SyncFileSystem(mnt);
  const int fd = ::open((mnt + "/filler").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
  ASSERT_GE(fd, 0) << std::strerror(errno);
  off_t at = 0;
  // The most of it taken without writing it, the rest written.
  while (::fallocate(fd, 0, at, off_t{1} << 20) == 0) at += off_t{1} << 20;
  for (const size_t chunk : {size_t{64} << 10, size_t{4} << 10, size_t{512}}) {
    const std::string data(chunk, 'f');
    for (ssize_t n; (n = ::pwrite(fd, data.data(), data.size(), at)) > 0;) at += n;
  }
  ::fsync(fd);
  ::close(fd);
  testing::SyncFileSystem(mnt);
  ::unlink(kept.c_str());
  testing::SyncFileSystem(mnt);
}

// Empties the folder at path.
void removeAllIn(const std::string& path) {
  for (const auto& e : std::filesystem::directory_iterator(path)) std::filesystem::remove_all(e.path());
  testing::SyncFileSystem(path);
}

// The new contents of the btrfs rows, against an old one of 174,951 bytes
// (43 blocks): longer and shorter, their lengths on a block's end and off.
struct NewContent {
  const char* name;
  size_t size;
};
constexpr size_t kBtrfsOldSize = 174951;
constexpr NewContent kBtrfsContents[] = {
    {"longer", 180000},
    {"longer, whole blocks", 180224},
    {"shorter", 170001},
    {"shorter, whole blocks", 163840},
    {"shorter than a block", 1000},
};

// After a save over a file of two names on btrfs: both names the old
// content or the new, whole, the new one only where the save succeeded,
// and a refusal for want of room names none; nothing is left beside.
void expectOldOrWholeNew(const std::string& name, const Error& err, const std::string& dir,
                         const std::vector<std::string>& others, const std::string& oldText,
                         const std::string& newText, std::string_view wantErr) {
  const std::string real = dir + "/config.yaml", second = dir + "/second";
  const std::string now = *ReadFile(real, io::kDocumentSizeLimit);
  EXPECT_TRUE(*ReadFile(second, io::kDocumentSizeLimit) == now) << name << ": both names show one file";
  EXPECT_EQ(std::filesystem::hard_link_count(real), 2u) << name;
  if (err) {
    // The copy itself may find no room, or the clone none for its records.
    const std::string tail = real + ": " + std::string(wantErr);
    // A clone refused before it changed the file says it is left as it was.
    EXPECT_TRUE(err.Message() == "create " + tail || err.Message() == "write " + tail ||
                err.Message() == "write " + tail + "; the file is left as it was")
        << name << ": " << err.Message();
    EXPECT_TRUE(now == oldText) << name << ": the old content, whole (" << now.size() << " bytes)";
  } else {
    EXPECT_TRUE(now == newText) << name << ": the new content, whole (" << now.size() << " bytes)";
  }
  EXPECT_EQ(ModeOf(real), 0640) << name;
  std::vector<std::string> names = Names(dir), want = others;
  want.insert(want.end(), {"config.yaml", "second"});
  std::sort(want.begin(), want.end());
  EXPECT_EQ(names, want) << name << ": nothing left beside";
}

// A full btrfs, at each amount of room around what the copy of the new
// content takes and what an overwrite of the old would take again: no
// reservation holds there, so the copy's blocks are cloned over the file.
// Every name ends the old content or the new, whole, also where only the
// copy fits, and a refusal leaves no copy. Also with data and the file
// system's own records in one pool, which those records run short of
// first. Needs root and btrfs; skipped without them.
TEST(AtomicWriteTest, InPlaceRewriteOnAFullBtrfs) {
  for (const bool mixed : {false, true}) {
    const auto image = btrfsImage(mixed);
    if (!image->Why().empty()) GTEST_SKIP() << image->Why();
    const std::string& mnt = image->Path();
    const std::string oldText = linesOf('o', kBtrfsOldSize);
    for (const NewContent& content : kBtrfsContents) {
      const std::string newText = linesOf('n', content.size);
      const int copy = static_cast<int>((content.size + 4095) / 4096);
      // Room for less than the copy, for the copy and a part of the old
      // content's blocks again, and ample room: where the file system's
      // records share the data's pool, they take a few hundred KiB of it
      // before the copy is made.
      const std::vector<int> rooms =
          mixed ? std::vector<int>{copy, 3 * copy, 400}
                : std::vector<int>{copy - 1, copy, copy + 1, copy + copy / 2, 2 * copy - 1, 400};
      for (const int room : rooms) {
        const std::string name = fmt::format("{}{}, {} blocks free", content.name, mixed ? " (mixed)" : "", room);
        removeAllIn(mnt);
        ASSERT_FALSE(WriteFileAtomic(mnt + "/config.yaml", oldText, WriteOptions{.mode = 0640, .exactMode = true}));
        std::filesystem::create_hard_link(mnt + "/config.yaml", mnt + "/second");
        fillBut(mnt, room);
        const Error err = WriteFileAtomic(mnt + "/config.yaml", newText, WriteOptions{.mode = 0600, .keepMode = true});
        expectOldOrWholeNew(name, err, mnt, {"filler"}, oldText, newText, "No space left on device");
        if (room == 400) EXPECT_FALSE(err) << name << ": " << err.Message();
      }
    }
  }
}

// A btrfs quota far below the disk's room, which statfs shows and not the
// quota: the subvolume of the file holds more or less beside it, so that
// the quota leaves room for the copy and no more, or for less than the
// copy. Every name ends the old content or the new, whole. Skipped where
// the kernel keeps no quotas.
TEST(AtomicWriteTest, InPlaceRewriteUnderABtrfsQuota) {
  const auto image = btrfsImage();
  if (!image->Why().empty()) GTEST_SKIP() << image->Why();
  const std::string btrfs = testing::FirstProgram({"/usr/bin/btrfs", "/bin/btrfs", "/usr/sbin/btrfs"});
  if (btrfs.empty()) GTEST_SKIP() << "btrfs is not installed (btrfs-progs)";
  const std::string sub = image->Path() + "/sub";
  if (const std::string why = testing::RunTool(btrfs, {"quota", "enable", image->Path()}); !why.empty()) {
    GTEST_SKIP() << "no quotas here: " << why;
  }
  ASSERT_EQ(testing::RunTool(btrfs, {"subvolume", "create", sub}), "");
  ASSERT_EQ(testing::RunTool(btrfs, {"qgroup", "limit", "600K", sub}), "");
  const std::string oldText = linesOf('o', kBtrfsOldSize);
  for (const NewContent& content : kBtrfsContents) {
    const std::string newText = linesOf('n', content.size);
    for (const size_t beside : {0, 50000, 100000, 150000, 200000, 225000, 250000}) {
      const std::string name = fmt::format("{}, {} bytes beside", content.name, beside);
      removeAllIn(sub);
      ASSERT_FALSE(WriteFileAtomic(sub + "/config.yaml", oldText, WriteOptions{.mode = 0640, .exactMode = true}));
      std::filesystem::create_hard_link(sub + "/config.yaml", sub + "/second");
      ASSERT_FALSE(WriteFileAtomic(sub + "/beside", std::string(beside, 'b'), 0600)) << name;
      testing::SyncFileSystem(sub);
      const Error err = WriteFileAtomic(sub + "/config.yaml", newText, WriteOptions{.mode = 0600, .keepMode = true});
      expectOldOrWholeNew(name, err, sub, {"beside"}, oldText, newText, "Disk quota exceeded");
      if (beside == 0) EXPECT_FALSE(err) << name << ": " << err.Message();
    }
  }
}

// A clone that fails, refused at its start or partway, as the kernel may
// where the file system's records of the blocks find no room.
struct CloneFaults {
  static inline int calls = 0;
  static inline int failAt = -1;  // the call that fails
  static inline int err = 0;
  static inline bool partway = false;  // it has cloned the first block by then

  static int clone(int out, int from, off_t offset, off_t length) {
    const bool fails = calls++ == failAt;
    const file_clone_range range{.src_fd = from,
                                 .src_offset = static_cast<__u64>(offset),
                                 .src_length = static_cast<__u64>(fails ? 4096 : length),
                                 .dest_offset = static_cast<__u64>(offset)};
    if (fails && !partway) return err;
    if (::ioctl(out, FICLONERANGE, &range) != 0) return errno;
    return fails ? err : 0;
  }
};

// Where a clone of the copy over the file fails, the file is the old
// content, whole, unless the clone had begun: the copy is then kept whole,
// under its kept name, and named in the error. For longer and shorter
// contents, whose last block is cloned after the cut. Needs root and
// btrfs; skipped without them.
TEST(AtomicWriteTest, InPlaceRewriteOnBtrfsWhereTheCloneFails) {
  const auto image = btrfsImage();
  if (!image->Why().empty()) GTEST_SKIP() << image->Why();
  const std::string& mnt = image->Path();
  const std::string real = mnt + "/config.yaml";
  const std::string oldText = linesOf('o', kBtrfsOldSize);
  struct Case {
    const char* name;
    size_t newSize;
    int failAt;
    int err;
    bool partway;
    std::string wantErr;  // {} for the path
    bool kept;
  };
  const Case cases[] = {
      {"no room for the clone's records", 180000, 0, ENOSPC, false, "write {}: No space left on device", false},
      {"over quota, a shorter content", 170001, 0, EDQUOT, false, "write {}: Disk quota exceeded", false},
      {"a clone refused", 180000, 0, EXDEV, false, "clone the new content over {}: Invalid cross-device link",
       false},
      {"a clone that fails partway", 180000, 0, ENOSPC, true, "write {}: No space left on device", true},
      {"the last block's clone fails after the cut", 170001, 1, EDQUOT, false, "write {}: Disk quota exceeded",
       true},
      {"a content shorter than a block, after the cut", 1000, 0, ENOSPC, false, "write {}: No space left on device",
       true},
  };
  for (const Case& c : cases) {
    removeAllIn(mnt);
    ASSERT_FALSE(WriteFileAtomic(real, oldText, WriteOptions{.mode = 0640, .exactMode = true}));
    std::filesystem::create_hard_link(real, mnt + "/second");
    const std::string newText = linesOf('n', c.newSize);
    CloneFaults::calls = 0;
    CloneFaults::failAt = c.failAt;
    CloneFaults::err = c.err;
    CloneFaults::partway = c.partway;
    testing::SetInPlaceHooksForTest({.clone = CloneFaults::clone});
    const Error err = WriteFileAtomic(real, newText, WriteOptions{.mode = 0600, .keepMode = true});
    testing::SetInPlaceHooksForTest({});
    const std::string want = fmt::format(fmt::runtime(c.wantErr), real);
    const std::string now = *ReadFile(real, io::kDocumentSizeLimit);
    EXPECT_TRUE(*ReadFile(mnt + "/second", io::kDocumentSizeLimit) == now) << c.name << ": one file";
    if (!c.kept) {
      EXPECT_EQ(err.Message(), want + "; the file is left as it was") << c.name;
      EXPECT_TRUE(now == oldText) << c.name << ": the old content, whole";
      EXPECT_EQ(Names(mnt), (std::vector<std::string>{"config.yaml", "second"})) << c.name << ": no copy";
      continue;
    }
    const std::string keptAt = want + "; the file may now hold part of the new content, which is kept whole in ";
    ASSERT_TRUE(err.Message().starts_with(keptAt)) << c.name << ": " << err.Message();
    const std::string copy = err.Message().substr(keptAt.size());
    EXPECT_TRUE(copy.ends_with(".kept")) << c.name << ": " << copy;
    EXPECT_TRUE(*ReadFile(copy, io::kDocumentSizeLimit) == newText) << c.name << ": the new content, whole";
    EXPECT_EQ(Names(mnt).size(), 3u) << c.name;
  }
}

// Without a clone of a copy, no rewrite in place on btrfs is sure of its
// room: a file mounted on its own takes the clone of the copy beside it
// where the kernel clones between mounts of one file system, and is left
// as it was, the refusal named, where it does not; a file in a folder that
// takes no copy is left as it was.
TEST(AtomicWriteTest, InPlaceRewriteOnBtrfsWithoutAClone) {
  const auto image = btrfsImage();
  if (!image->Why().empty()) GTEST_SKIP() << image->Why();
  const std::string& mnt = image->Path();
  const std::string oldText = linesOf('o', 50000), newText = linesOf('n', 60000);
  {
    const std::string source = mnt + "/source.yaml", sub = mnt + "/sub", target = sub + "/config.yaml";
    ASSERT_FALSE(MkdirAll(sub, 0700));
    ASSERT_FALSE(WriteFileAtomic(target, "", 0600));
    ASSERT_FALSE(WriteFileAtomic(source, oldText, 0640));
    if (::mount(source.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) != 0) {
      GTEST_SKIP() << "mounting a file on its own is not permitted here: " << std::strerror(errno);
    }
    const Error err =
        WriteFileAtomic(target, newText, WriteOptions{.mode = 0600, .keepMode = true, .inPlaceWhenPinned = true});
    if (err) {
      EXPECT_EQ(err.Message(), "clone the new content over " + target + ": Invalid cross-device link");
    }
    EXPECT_TRUE(*ReadFile(source, io::kDocumentSizeLimit) == (err ? oldText : newText));
    EXPECT_EQ(ModeOf(source), 0640);
    EXPECT_EQ(Names(sub), std::vector<std::string>{"config.yaml"}) << "no copy";
    ::umount2(target.c_str(), MNT_DETACH);
  }
  const tarvix::testing::TestUser user = tarvix::testing::UnprivilegedUser();
  const std::string dir = mnt + "/locked", target = dir + "/config.yaml";
  ASSERT_FALSE(MkdirAll(dir, 0755));
  ASSERT_FALSE(WriteFileAtomic(target, oldText, WriteOptions{.mode = 0640, .exactMode = true}));
  if (const std::string why = tarvix::testing::GiveTo(user, dir); !why.empty()) GTEST_SKIP() << why;
  ASSERT_EQ(::chmod(dir.c_str(), 0555), 0);
  const auto message = tarvix::testing::RunInChildAs(user, [&] {
    const Error err = WriteFileAtomic(target, newText,
                                      WriteOptions{.mode = 0600, .keepMode = true, .inPlaceWhereNoTemporary = true});
    return err ? err.Message() : "";
  });
  ASSERT_TRUE(message.has_value());
  EXPECT_EQ(*message, "create " + target +
                          ": Permission denied; on btrfs a file is rewritten in place only from a copy of the new "
                          "content beside it");
  EXPECT_TRUE(*ReadFile(target, io::kDocumentSizeLimit) == oldText);
  EXPECT_EQ(ModeOf(target), 0640);
}

// A file that its user may not write, as that user (nobody, when the test
// runs as root, who may write every file): refused when asked, replaced
// otherwise, as a directory its user may write allows.
TEST(AtomicWriteTest, AFileItsUserMayNotWrite) {
  TempDir dir;
  const tarvix::testing::TestUser user = tarvix::testing::UnprivilegedUser();
  const uid_t uid = user.uid;
  const gid_t gid = user.gid;
  const std::string sub = dir / "sub", target = dir / "sub/config.yaml";
  struct Case {
    const char* name;
    int mode;
    bool refuse;
    std::string wantErr;
    std::string wantText;
  };
  const Case cases[] = {
      {"read-only, refused", 0400, true, "open " + target + ": Permission denied", "old"},
      {"read-only, replaced when not refused", 0400, false, "", "new"},
      {"writable", 0640, true, "", "new"},
  };
  for (const Case& c : cases) {
    std::filesystem::remove_all(sub);
    ASSERT_FALSE(MkdirAll(sub, 0755));
    ASSERT_FALSE(WriteFileAtomic(target, "old", WriteOptions{.mode = static_cast<mode_t>(c.mode), .exactMode = true}));
    if (const std::string why = tarvix::testing::GiveTo(user, sub); !why.empty()) GTEST_SKIP() << why;
    const auto message = tarvix::testing::RunInChildAs(user, [&] {
      const Error err = WriteFileAtomic(
          target, "new", WriteOptions{.mode = 0600, .keepMode = true, .refuseReadOnly = c.refuse});
      return err ? err.Message() : "";
    });
    ASSERT_TRUE(message.has_value()) << c.name << ": the child could not run as " << user.uid;
    EXPECT_EQ(*message, c.wantErr) << c.name;
    EXPECT_EQ(*ReadFile(target, io::kDocumentSizeLimit), c.wantText) << c.name;
    EXPECT_EQ(ModeOf(target), c.mode) << c.name << ": the mode stays";
    EXPECT_EQ(Names(sub), std::vector<std::string>{"config.yaml"}) << c.name << ": no temporary file";
  }
}

// A folder that takes no temporary file (its user may not write it): asked,
// a file there that its user may write is rewritten in place from the
// content given, its mode and other names kept, with the room for it taken
// first; a failure once the old content is overwritten says that no copy of
// the new is kept. As a user without root, in a child of its own.
TEST(AtomicWriteTest, AFolderThatTakesNoTemporaryFile) {
  const tarvix::testing::TestUser user = tarvix::testing::UnprivilegedUser();
  const std::string oldText(10000, 'o'), newText = std::string(30000, 'n') + "end";
  struct Case {
    const char* name;
    bool asked;
    bool file;  // the file is there
    int reserveErr;
    size_t writeBudget;
    int writeErr;
    off_t fullPast;
    std::string wantErr;  // {} for the path
    bool partNew;  // the file may hold part of the new content
  };
  const Case cases[] = {
      {"rewritten in place", true, true, 0, SIZE_MAX, 0, -1, "", false},
      {"no reservation, room enough", true, true, EOPNOTSUPP, SIZE_MAX, 0, -1, "", false},
      {"no reservation, the disk full at the old end", true, true, EOPNOTSUPP, SIZE_MAX, 0, 10000,
       "write {}: No space left on device; the file is left as it was", false},
      {"an I/O error once the old content is overwritten", true, true, 0, 5000, EIO, -1,
       "write {}: Input/output error; its folder takes no copy of the new content, part of which the file may now hold",
       true},
      {"not asked", false, true, 0, SIZE_MAX, 0, -1, "create {}: Permission denied", false},
      {"no file", true, false, 0, SIZE_MAX, 0, -1, "create {}: Permission denied", false},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const std::string sub = dir / "sub", target = dir / "sub/config.yaml", other = dir / "other.yaml";
    ASSERT_FALSE(MkdirAll(sub, 0755));
    if (c.file) {
      ASSERT_FALSE(WriteFileAtomic(target, oldText, WriteOptions{.mode = 0640, .exactMode = true}));
      std::filesystem::create_hard_link(target, other);
    }
    if (const std::string why = tarvix::testing::GiveTo(user, dir.path()); !why.empty()) GTEST_SKIP() << why;
    ASSERT_EQ(::chmod(sub.c_str(), 0555), 0);
    const auto message = tarvix::testing::RunInChildAs(user, [&] {
      InPlaceFaults faults(c.reserveErr, c.writeBudget, c.writeErr, c.fullPast);
      const Error err = WriteFileAtomic(
          target, newText, WriteOptions{.mode = 0600, .keepMode = true, .inPlaceWhereNoTemporary = c.asked});
      return err ? err.Message() : "";
    });
    ASSERT_EQ(::chmod(sub.c_str(), 0755), 0);
    ASSERT_TRUE(message.has_value()) << c.name << ": the child could not run as " << user.uid;
    EXPECT_EQ(*message, fmt::format(fmt::runtime(c.wantErr), target)) << c.name;
    EXPECT_EQ(Names(sub), c.file ? std::vector<std::string>{"config.yaml"} : std::vector<std::string>{}) << c.name;
    if (!c.file) continue;
    const std::string now = *ReadFile(target, io::kDocumentSizeLimit);
    if (!c.partNew) EXPECT_TRUE(now == (c.wantErr.empty() ? newText : oldText)) << c.name;
    EXPECT_TRUE(*ReadFile(other, io::kDocumentSizeLimit) == now) << c.name << ": the other name shows the same";
    EXPECT_EQ(ModeOf(target), 0640) << c.name;
  }
}

// A file mounted on its own cannot be renamed over: asked, it is rewritten
// in place (its mount source shows the new content, with its mode, less
// the bits dropped); otherwise the rename's failure leaves it as it was.
// Needs the right to mount; skipped without it.
TEST(AtomicWriteTest, AFileMountedOnItsOwn) {
  TempDir dir;
  const std::string source = dir / "source.yaml", sub = dir / "sub", target = dir / "sub/config.yaml";
  ASSERT_FALSE(MkdirAll(sub, 0700));
  ASSERT_FALSE(WriteFileAtomic(target, "", 0600));
  struct Case {
    const char* name;
    WriteOptions options;
    int mode;  // of the source before
    std::string wantErr;
    int wantMode;
  };
  const Case cases[] = {
      {"rewritten in place", {.mode = 0600, .keepMode = true, .inPlaceWhenPinned = true}, 0644, "", 0644},
      {"in place, less the bits dropped",
       {.mode = 0600, .keepMode = true, .keptModeDrops = 077, .inPlaceWhenPinned = true}, 0664, "", 0600},
      {"in place, through a link", {.mode = 0600, .keepMode = true, .followSymlinks = true, .inPlaceWhenPinned = true},
       0640, "", 0640},
      {"not asked", {.mode = 0600, .keepMode = true}, 0644, "rename " + target + ": Device or resource busy", 0644},
  };
  for (const Case& c : cases) {
    ASSERT_FALSE(WriteFileAtomic(source, std::string(50000, 'o'),
                                 WriteOptions{.mode = static_cast<mode_t>(c.mode), .exactMode = true}));
    if (::mount(source.c_str(), target.c_str(), nullptr, MS_BIND, nullptr) != 0) {
      GTEST_SKIP() << "mounting a file on its own is not permitted here: " << std::strerror(errno);
    }
    struct Unmount {
      std::string path;
      ~Unmount() { ::umount2(path.c_str(), MNT_DETACH); }
    } unmount{target};
    std::string named = target;
    if (c.options.followSymlinks) {
      named = dir / "link.yaml";
      std::filesystem::remove(named);
      std::filesystem::create_symlink(target, named);
    }
    const std::string newText = "new: " + std::string(100, 'n') + "\n";
    const Error err = WriteFileAtomic(named, newText, c.options);
    EXPECT_EQ(err ? err.Message() : "", c.wantErr) << c.name;
    const std::string want = c.wantErr.empty() ? newText : std::string(50000, 'o');
    EXPECT_EQ(*ReadFile(target, io::kDocumentSizeLimit), want) << c.name;
    EXPECT_EQ(*ReadFile(source, io::kDocumentSizeLimit), want) << c.name << ": the mount's source";
    EXPECT_EQ(ModeOf(source), c.wantMode) << c.name;
    EXPECT_EQ(Names(sub), std::vector<std::string>{"config.yaml"}) << c.name << ": no temporary file";
  }
}

}  // namespace
}  // namespace tarvix::fs
