#include "cli/update/cache.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "base/fs/file.h"
#include "base/io/io.h"
#include "base/fs/testing_tempdir.h"

namespace tarvix::update {
namespace {

const text::TimePoint kNow = text::ParseRFC3339("2026-03-01T10:00:00Z").value();

TEST(Cache, ChecksAtMostOnceADay) {
  struct Case {
    const char* name;
    text::TimePoint last;
    bool want;
  };
  const Case cases[] = {
      {"never checked", text::TimePoint{}, true},
      {"23 hours ago", kNow - std::chrono::hours(23), false},
      {"25 hours ago", kNow - std::chrono::hours(25), true},
      {"in the future", kNow + std::chrono::hours(1), false},
  };
  for (const auto& c : cases) {
    Cache cache;
    cache.LastCheck = c.last;
    EXPECT_EQ(cache.ShouldCheckVersion(kNow), c.want) << c.name;
  }
}

TEST(Cache, SavesAndReadsBack) {
  fs::testing::TempDir dir;
  Cache cache;
  cache.path = dir / "sub/.last_check_update.yaml";
  cache.LastCheck = kNow + std::chrono::milliseconds(250);
  ASSERT_FALSE(cache.Save());
  EXPECT_EQ(fs::testing::ModeOf(cache.path), 0600);
  EXPECT_EQ(fs::testing::ModeOf(dir / "sub"), 0755);
  auto text = fs::ReadFile(cache.path, io::kDocumentSizeLimit);
  ASSERT_TRUE(text.ok());
  EXPECT_EQ(text->rfind("last_check: ", 0), 0u) << *text;

  Cache read = ReadCacheAt(cache.path, log::Logger::Discard());
  EXPECT_EQ(read.LastCheck, cache.LastCheck);
}

TEST(Cache, UnreadableFilesCountAsNeverChecked) {
  fs::testing::TempDir dir;
  struct Case {
    const char* name;
    const char* content;  // nullptr: no file
    bool fifo = false;    // a FIFO in place of the file, which is never waited for
  };
  const Case cases[] = {
      {"missing", nullptr},
      {"not yaml", "last_check: [\n"},
      {"not a time", "last_check: yesterday\n"},
      {"a list", "- 1\n"},
      {"a FIFO", nullptr, true},
  };
  for (const auto& c : cases) {
    std::string path = dir / "cache.yaml";
    ::unlink(path.c_str());
    if (c.content != nullptr) std::ofstream(path) << c.content;
    if (c.fifo) ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << c.name;
    Cache cache = ReadCacheAt(path, log::Logger::Discard());
    EXPECT_EQ(cache.LastCheck, text::TimePoint{}) << c.name;
    EXPECT_EQ(cache.path, path) << c.name;
  }
}

}  // namespace
}  // namespace tarvix::update
