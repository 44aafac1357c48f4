/*
 * Checks the daily limit, the round trip through the file and the handling of bad files, all
 * without touching the real configuration directory. The file tests work in a temporary directory
 * and call ReadCacheAt with a path of their own. What went wrong is seen only in the log, since
 * ReadCacheAt returns no error.
 */
#include "cli/update/cache.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "base/fs/file.h"
#include "base/io/io.h"
#include "base/log/text_handler.h"
#include "base/fs/testing_tempdir.h"

namespace tarvix::update {
namespace {

// A fixed instant, so the cases do not depend on the clock.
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
  // The fraction shows that the written form keeps more than whole seconds: the time read back
  // must be equal, not just near.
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

// The warning names the file and what is wrong in it, not the reader that
// read it.
TEST(Cache, UnreadableFilesCountAsNeverChecked) {
  fs::testing::TempDir dir;
  struct Case {
    const char* name;
    const char* content;  // nullptr: no file
    std::string wantError;  // as logged, after "parse <path>: "; empty: no warning
    bool fifo = false;      // a FIFO in place of the file, which is never waited for
  };
  const Case cases[] = {
      {"missing", nullptr, ""},
      {"not yaml", "last_check: [\n", "line 2, column 1: did not find expected node content"},
      {"not a time", "last_check: yesterday\n",
       R"(last_check: parsing time \"yesterday\" as \"2006-01-02T15:04:05Z07:00\": )"
       R"(cannot parse \"yesterday\" as \"2006\")"},
      {"a time that is a mapping", "last_check: {a: 1}\n", "last_check: not a timestamp"},
      {"a list", "- 1\n", "not a mapping"},
      {"a time given twice", "last_check: 2026-01-01T00:00:00Z\nlast_check: 2026-01-02T00:00:00Z\n",
       "field last_check: given twice (first at line 1, column 1) at line 2, column 1"},
      {"a FIFO", nullptr, "", true},
  };
  for (const auto& c : cases) {
    // The cases share one path, so whatever the case before left there is removed first. The FIFO
    // case relies on it, because mkfifo fails on a name that exists.
    std::string path = dir / "cache.yaml";
    ::unlink(path.c_str());
    if (c.content != nullptr) std::ofstream(path) << c.content;
    if (c.fifo) ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0) << c.name;
    auto logged = std::make_shared<io::StringWriter>();
    Cache cache = ReadCacheAt(path, log::Logger(std::make_shared<log::TextHandler>(logged)));
    EXPECT_EQ(cache.LastCheck, text::TimePoint{}) << c.name;
    // The path has to survive a failed read, or the next Save would have nowhere to write.
    EXPECT_EQ(cache.path, path) << c.name;
    // Only part of the message is compared here, as the FIFO fails in the file reader, before
    // there is any text to parse.
    if (c.fifo) {
      EXPECT_NE(logged->str().find("not a regular file"), std::string::npos) << c.name << ": " << logged->str();
      continue;
    }
    // A missing file must leave the log quite empty, without even a debug line.
    if (c.wantError.empty()) {
      EXPECT_EQ(logged->str(), "") << c.name;
      continue;
    }
    // The log puts the error in quotes, which is why quotes inside wantError carry a backslash.
    // The closing quote and line end make sure that nothing follows the expected text.
    const std::string want =
        "msg=\"failed to read update-check cache file\" error=\"parse " + path + ": " + c.wantError + "\"\n";
    EXPECT_NE(logged->str().find(want), std::string::npos) << c.name << ": " << logged->str();
  }
}

}  // namespace
}  // namespace tarvix::update
