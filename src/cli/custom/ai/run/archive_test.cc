/*
 * Builds archives from real files in a temporary directory with buildTarGz and checks what comes
 * back. Successful results are unpacked by readArchive and compared whole, so a wrong name, mode,
 * content or order shows up. The failure cases change the tree until it no longer agrees with the
 * listing passed in, and expect an error.
 */
#include "cli/custom/ai/run/archive.h"

#include <archive.h>
#include <archive_entry.h>
#include <gtest/gtest.h>
#include <locale.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "base/fs/file.h"
#include "base/fs/testing_tempdir.h"

namespace tarvix::airun {
namespace {

struct Entry {
  std::string name;
  std::string content;
  int mode;
  bool operator==(const Entry&) const = default;
};

// Stops at the first header result other than ARCHIVE_OK, which is the normal end but also a
// damaged archive, so callers learn of lost entries only by comparing the returned list.
std::vector<Entry> readArchive(const std::string& data) {
  // The names come out in this thread's character set: UTF-8, as the job's
  // unpacking reads them.
  locale_t utf8 = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
  EXPECT_NE(utf8, static_cast<locale_t>(0));
  const locale_t previous = ::uselocale(utf8);
  std::vector<Entry> out;
  struct archive* a = archive_read_new();
  archive_read_support_filter_gzip(a);
  archive_read_support_format_tar(a);
  EXPECT_EQ(archive_read_open_memory(a, data.data(), data.size()), ARCHIVE_OK);
  struct archive_entry* e;
  while (archive_read_next_header(a, &e) == ARCHIVE_OK) {
    EXPECT_EQ(archive_entry_filetype(e), AE_IFREG) << archive_entry_pathname(e);
    std::string content(static_cast<size_t>(archive_entry_size(e)), '\0');
    archive_read_data(a, content.data(), content.size());
    out.push_back({archive_entry_pathname(e), content, static_cast<int>(archive_entry_perm(e))});
  }
  archive_read_free(a);
  ::uselocale(previous);
  ::freelocale(utf8);
  return out;
}

TEST(ArchiveTest, FilesOnlyWithModesAndContent) {
  fs::testing::TempDir dir;
  ASSERT_FALSE(fs::MkdirAll(dir / "sub/deeper", 0700));
  std::ofstream(dir / "main.py") << "print(1)\n";
  std::ofstream(dir / "sub/deeper/run.sh") << "#!/bin/sh\n";
  ::chmod((dir / "sub/deeper/run.sh").c_str(), 0755);
  ::chmod((dir / "main.py").c_str(), 0644);
  auto data = buildTarGz(dir.path(), {{"main.py", 9}, {"sub/deeper/run.sh", 10}});
  ASSERT_TRUE(data.ok()) << data.error().Message();
  // gzip magic, and no file name in the header (FNAME flag clear).
  ASSERT_GE(data->size(), 10u);
  EXPECT_EQ(static_cast<unsigned char>((*data)[0]), 0x1f);
  EXPECT_EQ((*data)[3] & 0x08, 0);
  EXPECT_EQ(readArchive(*data),
            (std::vector<Entry>{{"main.py", "print(1)\n", 0644}, {"sub/deeper/run.sh", "#!/bin/sh\n", 0755}}));
  // An empty list is valid input and still gives a readable archive, with no entries.
  auto empty = buildTarGz(dir.path(), {});
  ASSERT_TRUE(empty.ok());
  EXPECT_TRUE(readArchive(*empty).empty());
}

TEST(ArchiveTest, NamesOutsideASCIIKeepTheirUTF8) {
  // The process keeps the C locale, as the CLI does: the names still go
  // into the archive exactly as UTF-8.
  fs::testing::TempDir dir;
  // The third name is 120 + 2 + 3 = 125 bytes with no slash, too long for the 100-byte name field
  // of a plain tar header, so it needs a pax header.
  const std::vector<std::string> names = {"caf\xc3\xa9.py", "\xe6\x97\xa5\xe6\x9c\xac/\xe8\xaa\x9e.txt",
                                          std::string(120, 'x') + "\xc3\xa9.py"};
  std::vector<packedFile> files;
  std::vector<Entry> want;
  for (const std::string& name : names) {
    if (name.find('/') != std::string::npos) ASSERT_FALSE(fs::MkdirAll(dir / name.substr(0, name.find('/')), 0700));
    std::ofstream(dir / name) << name;
    ::chmod((dir / name).c_str(), 0644);
    files.push_back({name, static_cast<int64_t>(name.size())});
    want.push_back({name, name, 0644});
  }
  auto data = buildTarGz(dir.path(), files);
  ASSERT_TRUE(data.ok()) << data.error().Message();
  EXPECT_EQ(readArchive(*data), want);
}

TEST(ArchiveTest, FileSwappedAfterListingFails) {
  fs::testing::TempDir dir;
  ASSERT_FALSE(fs::MkdirAll(dir / "sub", 0700));
  std::ofstream(dir / "secret") << "do not send";
  std::ofstream(dir / "a.txt") << "abc";
  std::ofstream(dir / "sub/b.txt") << "abc";
  // A link now stands where the walk saw a file.
  ASSERT_EQ(::unlink((dir / "a.txt").c_str()), 0);
  ASSERT_EQ(::symlink("secret", (dir / "a.txt").c_str()), 0);
  auto link = buildTarGz(dir.path(), {{"a.txt", 3}});
  ASSERT_FALSE(link.ok());
  // The prefix shows that the open itself refused the link; the target has 11 bytes against the 3
  // listed, so a size error would fail too, but begin with "copy".
  EXPECT_TRUE(link.error().Message().starts_with("open " + (dir / "a.txt") + ": ")) << link.error().Message();
  // A directory on the way became a link.
  ASSERT_EQ(::rename((dir / "sub").c_str(), (dir / "real").c_str()), 0);
  ASSERT_EQ(::symlink("real", (dir / "sub").c_str()), 0);
  // The file behind the link still has its listed 3 bytes, so only the refusal of linked
  // directories can fail this build.
  EXPECT_FALSE(buildTarGz(dir.path(), {{"sub/b.txt", 3}}).ok());
  // A file that changed size since the walk.
  std::ofstream(dir / "grown") << "abcdef";
  auto grown = buildTarGz(dir.path(), {{"grown", 3}});
  ASSERT_FALSE(grown.ok());
  EXPECT_TRUE(grown.error().Message().starts_with("copy " + (dir / "grown") + ": ")) << grown.error().Message();
  // A pipe does not stall the archive.
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0600), 0);
  // A pipe reports size 0, as listed here, so the size does not give it away; the check for a
  // regular file must.
  auto fifo = buildTarGz(dir.path(), {{"fifo", 0}});
  ASSERT_FALSE(fifo.ok());
  EXPECT_EQ(fifo.error().Message(), "open " + (dir / "fifo") + ": not a regular file");
}

}  // namespace
}  // namespace tarvix::airun
