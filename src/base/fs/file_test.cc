/*
 * Runs the functions of file.cc against real files, FIFOs, links, devices and directories, and
 * compares whole error messages as well as error types. Most tests lay out a temporary directory
 * and then walk a table of cases, with an empty error text standing for success. Some cases rely
 * on what an earlier one left on disk, so the order of the tables matters. Expected modes are
 * worked out from the current umask, since the kernel takes its bits away from the mode asked for.
 */
#include "base/fs/file.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <thread>

#include "base/fs/testing_tempdir.h"
#include "base/io/io.h"

namespace tarvix::fs {
namespace {

using testing::CurrentUmask;
using testing::ModeOf;
using testing::TempDir;

// The temporary stream is destroyed at the end of the statement, which flushes and closes the
// file, so the text can be read back as soon as this returns.
void WriteText(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

TEST(FileTest, ReadFile) {
  TempDir dir;
  const std::string big(200 * 1024, 'x');  // more than one read
  WriteText(dir / "small", "hello\n");
  WriteText(dir / "empty", "");
  WriteText(dir / "big", big);
  struct Case {
    std::string name, want;
  };
  const Case cases[] = {{"small", "hello\n"}, {"empty", ""}, {"big", big}};
  for (const Case& c : cases) {
    Result<std::string> got = ReadFile(dir / c.name, io::kDocumentSizeLimit);
    ASSERT_TRUE(got.ok()) << c.name << ": " << got.error().Message();
    EXPECT_EQ(*got, c.want) << c.name;
  }

  Result<std::string> missing = ReadFile(dir / "missing", io::kDocumentSizeLimit);
  ASSERT_FALSE(missing.ok());
  EXPECT_TRUE(io::IsNotExist(missing.error()));
  EXPECT_EQ(missing.error().Message(), "open " + (dir / "missing") + ": No such file or directory");

  // A directory can be opened with O_RDONLY; it is the read that fails, with EISDIR. The message
  // therefore starts with "read", where the missing file above gives "open".
  Result<std::string> directory = ReadFile(dir.path(), io::kDocumentSizeLimit);
  ASSERT_FALSE(directory.ok());
  EXPECT_EQ(directory.error().Message(), "read " + dir.path() + ": Is a directory");
}

TEST(FileTest, ReadFileStopsAtItsLimit) {
  TempDir dir;
  constexpr size_t kLimit = 100 * 1024;  // more than one read
  // The two files stand on either side of the boundary: 102400 bytes must be read whole, 102401
  // must be refused.
  WriteText(dir / "at", std::string(kLimit, 'a'));
  WriteText(dir / "past", std::string(kLimit + 1, 'p'));
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  // A pipe has no size to look at first: the limit holds while reading.
  std::thread writer([&] {
    // The reader stops early: the write then fails with EPIPE, which must
    // not end the test program as a signal.
    sigset_t pipeSignal;
    // The signal mask belongs to the thread, so this leaves the main thread's handling alone. It
    // has to be in place before the first write; a blocked SIGPIPE stays pending and write returns
    // -1, which ends the loop below.
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);
    // This open waits until ReadFile opens the other end in the loop below, so the two threads
    // need no further signal to meet.
    const int fd = ::open((dir / "fifo").c_str(), O_WRONLY | O_CLOEXEC);
    const std::string data(3 * kLimit, 'f');
    for (size_t done = 0; fd >= 0 && done < data.size();) {
      const ssize_t n = ::write(fd, data.data() + done, data.size() - done);
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    if (fd >= 0) ::close(fd);
  });
  Result<std::string> at = ReadFile(dir / "at", kLimit);
  ASSERT_TRUE(at.ok()) << at.error().Message();
  EXPECT_EQ(at->size(), kLimit);
  // The three go past the limit by different routes. The regular file is refused from its fstat
  // size before a byte is read, while the FIFO and /dev/zero have no such size and are stopped by
  // the reader. The error must look the same for each.
  for (const std::string path : {dir / "past", dir / "fifo", std::string("/dev/zero")}) {
    Result<std::string> got = ReadFile(path, kLimit);
    ASSERT_FALSE(got.ok()) << path;
    EXPECT_EQ(got.error().Message(), "read " + path + ": exceeds the size limit of 102400 bytes");
    const auto* tooLarge = errors::As<io::TooLargeError>(got.error());
    ASSERT_NE(tooLarge, nullptr) << path;
    EXPECT_EQ(tooLarge->Path(), path) << "a file error of the path, like one it cannot read";
    EXPECT_EQ(tooLarge->Limit(), kLimit);
  }
  // ReadFile has closed its end of the FIFO by now, so a writer still blocked in write gets EPIPE
  // and finishes. The thread uses dir by reference and must end before dir does.
  writer.join();
  // A limit of a whole mebibyte is worded as "1 MiB", where the 102400 above was given in bytes.
  Result<std::string> big = ReadFile("/dev/zero", io::kSmallFileSizeLimit);
  ASSERT_FALSE(big.ok());
  EXPECT_EQ(big.error().Message(), "read /dev/zero: exceeds the size limit of 1 MiB");
}

// A file about to be rewritten is read only when it is a regular file: a
// FIFO fails at once instead of waiting for a writer that never comes.
TEST(FileTest, ReadRegularFile) {
  TempDir dir;
  WriteText(dir / "file", "kept\n");
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  ::symlink("fifo", (dir / "link-to-fifo").c_str());
  ::symlink("file", (dir / "link-to-file").c_str());
  struct Case {
    std::string path;
    std::string want;   // the content, or
    std::string error;  // the message
  };
  // Nothing ever writes to this FIFO, so an open that waited for a writer would hang the test
  // rather than fail it. Links are followed to decide what the file is, but the message names the
  // path as it was passed in.
  const Case cases[] = {
      {dir / "file", "kept\n", ""},
      {dir / "link-to-file", "kept\n", ""},
      {dir / "fifo", "", "read " + (dir / "fifo") + ": not a regular file"},
      {dir / "link-to-fifo", "", "read " + (dir / "link-to-fifo") + ": not a regular file"},
      {dir.path(), "", "read " + dir.path() + ": not a regular file"},
      {"/dev/zero", "", "read /dev/zero: not a regular file"},
      {dir / "missing", "", "open " + (dir / "missing") + ": No such file or directory"},
  };
  for (const Case& c : cases) {
    Result<std::string> got = ReadRegularFile(c.path, io::kSmallFileSizeLimit);
    if (c.error.empty()) {
      ASSERT_TRUE(got.ok()) << c.path << ": " << got.error().Message();
      EXPECT_EQ(*got, c.want) << c.path;
    } else {
      ASSERT_FALSE(got.ok()) << c.path;
      EXPECT_EQ(got.error().Message(), c.error) << c.path;
    }
  }
  EXPECT_TRUE(io::IsNotExist(ReadRegularFile(dir / "missing", 10).error()));
  // Eleven bytes against a limit of ten: a regular file that is too large still fails with the
  // size error, not with the "not a regular file" refusal.
  WriteText(dir / "past", std::string(11, 'p'));
  EXPECT_NE(errors::As<io::TooLargeError>(ReadRegularFile(dir / "past", 10).error()), nullptr);
}

// A file the CLI finds by itself opens only when it is a regular file, with
// the flags asked for, and then reads and writes as any other descriptor.
TEST(FileTest, OpenRegularFile) {
  TempDir dir;
  WriteText(dir / "file", "kept\n");
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  ::symlink("fifo", (dir / "link-to-fifo").c_str());
  struct Case {
    std::string name;
    std::string path;
    int flags;
    std::string error;  // "" when it opens
  };
  // The op "load" shows up in the refusals alone; a path that cannot be examined is reported as
  // "open". The cases with O_CREAT show that the flag excuses a missing file but not a FIFO or
  // directory that is already there.
  const Case cases[] = {
      {"a file to read", dir / "file", O_RDONLY, ""},
      {"a file to update", dir / "file", O_RDWR | O_CREAT, ""},
      {"a missing file, created", dir / "created", O_RDWR | O_CREAT, ""},
      {"a missing file", dir / "missing", O_RDONLY, "open " + (dir / "missing") + ": No such file or directory"},
      {"a FIFO to read", dir / "fifo", O_RDONLY, "load " + (dir / "fifo") + ": not a regular file"},
      {"a FIFO to update", dir / "fifo", O_RDWR | O_CREAT, "load " + (dir / "fifo") + ": not a regular file"},
      {"a link to a FIFO", dir / "link-to-fifo", O_RDONLY, "load " + (dir / "link-to-fifo") + ": not a regular file"},
      {"a directory to update", dir.path(), O_RDWR | O_CREAT, "load " + dir.path() + ": not a regular file"},
      {"a device", "/dev/null", O_RDONLY, "load /dev/null: not a regular file"},
  };
  for (const Case& c : cases) {
    Result<int> fd = OpenRegularFile("load", c.path, c.flags, 0600);
    if (!c.error.empty()) {
      ASSERT_FALSE(fd.ok()) << c.name;
      EXPECT_EQ(fd.error().Message(), c.error) << c.name;
      // The refusal carries its own text over an EINVAL path error, so callers that look for a
      // SystemError must still find one, with the path in it.
      const auto* sys = errors::As<io::SystemError>(fd.error());
      ASSERT_NE(sys, nullptr) << c.name << ": a file error";
      EXPECT_EQ(sys->Path(), c.path) << c.name;
      continue;
    }
    ASSERT_TRUE(fd.ok()) << c.name << ": " << fd.error().Message();
    // OpenRegularFile opens with O_NONBLOCK and clears it afterwards. Comparing that bit together
    // with the access mode shows that the bit is gone and the mode kept: O_RDWR | O_CREAT must
    // come back as plain O_RDWR.
    EXPECT_EQ(::fcntl(*fd, F_GETFL) & (O_NONBLOCK | O_ACCMODE), c.flags & O_ACCMODE) << c.name << ": blocks";
    EXPECT_NE(::fcntl(*fd, F_GETFD) & FD_CLOEXEC, 0) << c.name;
    ::close(*fd);
  }
  EXPECT_TRUE(io::IsNotExist(OpenRegularFile("load", dir / "missing", O_RDONLY).error()));
  // The file was made by the third case above, the one place where the mode argument takes effect.
  EXPECT_EQ(ModeOf(dir / "created"), static_cast<int>(0600 & ~CurrentUmask()));
}

TEST(FileTest, ExistsAndSameFile) {
  TempDir dir;
  WriteText(dir / "a", "1");
  WriteText(dir / "b", "1");
  ASSERT_EQ(::symlink((dir / "a").c_str(), (dir / "link").c_str()), 0);
  // The link itself exists but its target does not. FileExists follows links, so it must answer
  // false for this name.
  ASSERT_EQ(::symlink((dir / "gone").c_str(), (dir / "dangling").c_str()), 0);

  EXPECT_TRUE(FileExists(dir / "a"));
  EXPECT_TRUE(FileExists(dir.path()));
  EXPECT_FALSE(FileExists(dir / "missing"));
  EXPECT_FALSE(FileExists(dir / "dangling"));

  struct Case {
    const char* name;
    std::string a, b;
    bool same;
  };
  // Identity is decided by device and inode, so a and b differ although both hold "1", while two
  // spellings of one path agree.
  const Case cases[] = {
      {"itself", dir / "a", dir / "a", true},
      {"another spelling", dir / "a", dir.path() + "/./a", true},
      {"through a link", dir / "link", dir / "a", true},
      {"equal content", dir / "a", dir / "b", false},
      {"missing", dir / "a", dir / "missing", false},
  };
  for (const Case& c : cases) EXPECT_EQ(SameFile(c.a, c.b), c.same) << c.name;
}

TEST(FileTest, MkdirAll) {
  TempDir dir;
  const int want = 0700 & ~static_cast<int>(CurrentUmask());

  // An Error is true when it holds a failure, so ASSERT_FALSE here asks for success.
  ASSERT_FALSE(MkdirAll(dir / "x/logs/deep", 0700));
  EXPECT_EQ(ModeOf(dir / "x"), want);
  EXPECT_EQ(ModeOf(dir / "x/logs"), want);
  EXPECT_EQ(ModeOf(dir / "x/logs/deep"), want);

  struct Case {
    const char* name;
    std::string path;
  };
  // The order counts: the trailing slash case creates y/z, and the dot case then finds it already
  // there.
  const Case ok[] = {
      {"existing", dir / "x/logs"},
      {"trailing slash", dir / "y/z/"},
      {"dot element", dir / "y/z/."},
      {"double slashes", dir.path() + "//w//v"},
  };
  for (const Case& c : ok) {
    EXPECT_FALSE(MkdirAll(c.path, 0755)) << c.name;
    EXPECT_TRUE(FileExists(c.path)) << c.name;
  }

  WriteText(dir / "file", "");
  // Here stat finds the file at once, and MkdirAll supplies ENOTDIR itself without trying mkdir.
  Error err = MkdirAll(dir / "file", 0700);
  EXPECT_EQ(err.Message(), "mkdir " + (dir / "file") + ": Not a directory");
  // The parent that is in the way is named.
  err = MkdirAll(dir / "file/sub", 0700);
  EXPECT_EQ(err.Message(), "mkdir " + (dir / "file") + ": Not a directory");
}

// The folders MakeFolders reports are those it made, the outermost first;
// a chain it cannot finish leaves none of them.
TEST(FileTest, MakeFolders) {
  TempDir dir;
  ASSERT_FALSE(MkdirAll(dir / "there", 0700));
  WriteText(dir / "there/file", "");
  struct Case {
    const char* name;
    std::string path;
    std::vector<std::string> made;
    std::string err;
  };
  const Case cases[] = {
      {"all there", dir / "there", {}, ""},
      {"one below one there", dir / "there/a", {dir / "there/a"}, ""},
      {"a chain", dir / "b/c/d", {dir / "b", dir / "b/c", dir / "b/c/d"}, ""},
      {"a chain ending in a slash", dir / "e/f/", {dir / "e", dir / "e/f/"}, ""},
      // g and g/h are made on the way to the file, which is in the way.
      {"a chain that meets a file", dir / "g/h/../../there/file/i", {},
       "mkdir " + (dir / "g/h/../../there/file") + ": File exists"},
  };
  // In the failing case stat cannot resolve the path through g/h until those folders exist, so the
  // walk goes back to g, makes g and g/h, and then meets the file in mkdir itself. That is why the
  // reason is "File exists" and not the "Not a directory" that stat leads to.
  for (const Case& c : cases) {
    auto made = MakeFolders(c.path, 0700);
    if (!c.err.empty()) {
      ASSERT_FALSE(made.ok()) << c.name;
      EXPECT_EQ(made.error().Message(), c.err) << c.name;
      // Removal runs from the innermost folder outwards, because rmdir needs an empty folder; g
      // being gone thus shows that g/h went before it.
      EXPECT_FALSE(FileExists(dir / "g")) << c.name << ": what it made went again";
      continue;
    }
    ASSERT_TRUE(made.ok()) << c.name << ": " << made.error().Message();
    // The comparison covers order and spelling: the last folder is reported as it was passed in,
    // so "e/f/" keeps its slash.
    EXPECT_EQ(*made, c.made) << c.name;
    EXPECT_TRUE(FileExists(c.path)) << c.name;
  }
}

TEST(FileTest, HomeDir) {
  EXPECT_EQ(*HomeDir(env::MapEnv{{"HOME", "/home/someone"}}), "/home/someone");
  // Without HOME the password database answers; every account there has a
  // home directory field.
  for (const env::MapEnv& e : {env::MapEnv{}, env::MapEnv{{"HOME", ""}}}) {
    // An empty HOME counts as unset, so both environments take the getpwuid_r route.
    Result<std::string> home = HomeDir(e);
    ASSERT_TRUE(home.ok()) << home.error().Message();
    EXPECT_FALSE(home->empty());
  }
}

}  // namespace
}  // namespace tarvix::fs
