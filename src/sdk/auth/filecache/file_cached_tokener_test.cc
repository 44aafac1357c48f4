/*
 * Drives RenewableFileCachedTokener against real files in temporary directories, with a fake
 * provider behind it. The tests watch three things: the token or error returned, how often the
 * provider was asked, and what is left in the file. A second tokenCache on the same path plays
 * another process or inspects the file independently. The permission cases run in a child process
 * and send their findings back as lines of text.
 */
#include "sdk/auth/filecache/file_cached_tokener.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "base/fs/file.h"
#include "base/fs/testing_tempdir.h"
#include "sdk/auth/tokener/basic_tokeners.h"
#include "sdk/auth/tokener/testing.h"
#include "sdk/logging/recording_handler_test.h"
#include "testing/process/unprivileged.h"

namespace tarvix::auth {
namespace {

using fs::testing::TempDir;
using testing::FakeTokener;
using testing::RecordingMetrics;
using testing::Token;

const Context bg = Context::Background();

std::chrono::system_clock::time_point inHours(int h) {
  // Cut to whole seconds, the precision of the file, so that an expiry reads back equal to the one
  // written: at 12:00:00.7, one hour ahead is 13:00:00.
  return std::chrono::time_point_cast<std::chrono::seconds>(std::chrono::system_clock::now()) +
         std::chrono::hours(h);
}

// Keeps the fake and the metrics reachable after the tokener has wrapped them, so that a test can
// count calls.
struct Stack {
  std::shared_ptr<FakeTokener> fake;
  std::shared_ptr<RecordingMetrics> metrics = std::make_shared<RecordingMetrics>();
  std::shared_ptr<RenewableFileCachedTokener> tokener;
};

Stack makeStack(const std::string& file, std::vector<Result<BearerToken>> answers) {
  Stack s;
  s.fake = std::make_shared<FakeTokener>(std::move(answers));
  // "federation/x" is the entry's key in the file; "federation" is the type that appears in the
  // recorded metric lines.
  s.tokener = NewFileCacheTokener(NewTypedNameWrapper("federation/x", "federation", s.fake), {WithMetrics(s.metrics)});
  // Still early enough, as the cache is opened by the first call and not by the constructor.
  s.tokener->setCacheFileName(file);
  return s;
}

TEST(RenewableFileCachedTokener, ServesAValidTokenFromTheFile) {
  TempDir dir;
  const std::string file = dir / "credentials.yaml";
  tokenCache(file, sdklog::Logger()).Set(bg, "federation/x", Token("cached", inHours(1)));
  Stack s = makeStack(file, {Token("fresh", inHours(1))});
  EXPECT_EQ(s.tokener->BearerToken(bg)->Token, "cached");
  EXPECT_EQ(s.tokener->BearerToken(bg)->Token, "cached");
  // The provider holds a different token, "fresh", so a stray call to it would show both here and
  // in the text returned.
  EXPECT_EQ(s.fake->calls.load(), 0);
  EXPECT_EQ(s.metrics->Lines(), (std::vector<std::string>{"CacheHit federation", "CacheHit federation"}));
}

TEST(RenewableFileCachedTokener, RenewsEmptyOrExpiredTokens) {
  struct Case {
    const char* name;
    std::string fileContent;
    BearerToken answer;
    bool wantStored;
  };
  // An expires_at of 1000 is 1000 seconds after the Unix epoch, in 1970, and so long expired. The
  // empty answer must be returned as it is, yet leave nothing in the file.
  const Case cases[] = {
      {"expired in the file", "tokens:\n  federation/x:\n    token: old\n    expires_at: 1000\n",
       Token("fresh", inHours(1)), true},
      {"no file", "", Token("fresh", inHours(1)), true},
      {"empty token from the provider", "", Token(""), false},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const std::string file = dir / "credentials.yaml";
    if (!c.fileContent.empty()) std::ofstream(file) << c.fileContent;
    Stack s = makeStack(file, {c.answer});
    auto got = s.tokener->BearerToken(bg);
    ASSERT_TRUE(got.ok()) << c.name;
    EXPECT_EQ(got->Token, c.answer.Token) << c.name;
    EXPECT_EQ(s.fake->calls.load(), 1) << c.name;
    // Read through a separate tokenCache, so the check sees the file itself and not the copy the
    // tested tokener holds in memory.
    EXPECT_EQ(tokenCache(file, sdklog::Logger()).Get(bg, "federation/x")->Token, c.wantStored ? "fresh" : "")
        << c.name;
  }
}

TEST(RenewableFileCachedTokener, UnreadableCacheStopsBeforeTheProvider) {
  TempDir dir;
  std::ofstream(dir / "plain-file") << "x";
  // The directory part of this path is a regular file, so opening anything below it fails whatever
  // the user's permissions, even for root.
  Stack s = makeStack(dir / "plain-file/credentials.yaml", {Token("fresh")});
  auto got = s.tokener->BearerToken(bg);
  ASSERT_FALSE(got.ok());
  // The first "get from cache" is added by the tokener, the second by the cache. Only the start is
  // compared, as the rest is the system's own message.
  EXPECT_EQ(got.error().Message().rfind("get from cache: get from cache: lock cache file: ", 0), 0u)
      << got.error().Message();
  EXPECT_EQ(s.fake->calls.load(), 0);
}

// A cache its user may read but not write: an expired token there is
// renewed and the new one returned, its failed save counted (CacheStore
// "error") and logged at error level; a valid one is served. A cache its
// user may not read stops before the provider is asked. Run in a child as
// a user without root, who may not write every file.
TEST(RenewableFileCachedTokener, ACacheItsUserMayNotWrite) {
  const tarvix::testing::TestUser user = tarvix::testing::UnprivilegedUser();
  struct Case {
    const char* name;
    int mode;
    std::string fileContent;
    std::string want;  // the token, or the start of the error
    std::vector<std::string> metrics;
    int providerCalls;
  };
  // One hour ahead, written as the file holds it, in seconds since the epoch.
  const std::string later = std::to_string(
      std::chrono::duration_cast<std::chrono::seconds>(inHours(1).time_since_epoch()).count());
  // Mode 0400 lets the owner read only and 0200 write only. Only the first case reaches the
  // provider: a valid token needs no renewal, and an unreadable file stops the call with a miss
  // counted as an error.
  const Case cases[] = {
      {"read only, expired", 0400, "tokens:\n  federation/x:\n    token: old\n    expires_at: 1000\n", "fresh",
       {"CacheMiss federation success", "CacheStore federation error"}, 1},
      {"read only, valid", 0400, "tokens:\n  federation/x:\n    token: cached\n    expires_at: " + later + "\n",
       "cached", {"CacheHit federation"}, 0},
      {"not readable", 0200, "tokens: {}\n", "get from cache: get from cache: lock cache file: open ",
       {"CacheMiss federation error"}, 0},
  };
  for (const Case& c : cases) {
    TempDir dir;
    const std::string file = dir / "credentials.yaml";
    std::ofstream(file) << c.fileContent;
    // Where the directory cannot be handed over, the reason comes back as text and the test is
    // skipped instead of failing.
    if (const std::string why = tarvix::testing::GiveTo(user, dir.path()); !why.empty()) GTEST_SKIP() << why;
    // The mode is set after the content is written, since 0400 would stop an ordinary user from
    // writing it.
    ASSERT_EQ(::chmod(file.c_str(), static_cast<mode_t>(c.mode)), 0);
    // Objects changed in the child stay there, so everything to be checked is joined into one
    // text: the token or error, the number of provider calls, the metric lines, then a "record"
    // line for each failed save.
    const auto report = tarvix::testing::RunInChildAs(user, [&] {
      auto records = std::make_shared<sdklog::RecordingHandler>();
      Stack st = makeStack(file, {Token("fresh", inHours(1))});
      st.tokener->SetLogger(sdklog::Logger(records));
      auto got = st.tokener->BearerToken(bg);
      std::string out = got.ok() ? got->Token : got.error().Message();
      out += "\n" + std::to_string(st.fake->calls.load());
      for (const auto& line : st.metrics->Lines()) out += "\n" + line;
      for (const auto& r : records->Find("failed to save token to cache")) {
        out += "\nrecord " + std::string(r.level == sdklog::Level::Error ? "error" : "other") + ": " +
               r.Value("error");
      }
      return out;
    });
    ASSERT_TRUE(report.has_value()) << c.name << ": the child could not run as " << user.uid;
    std::vector<std::string> lines;
    // Splits at newlines and keeps an empty last piece. For "cached\n0", of size 8, the first
    // piece ends at 6; from 7 no newline is found, so the end is clamped to 8, and at becomes 9
    // and ends the loop.
    for (size_t at = 0; at <= report->size();) {
      const size_t end = std::min(report->find('\n', at), report->size());
      lines.push_back(report->substr(at, end - at));
      at = end + 1;
    }
    // The checks below index the first two lines and start an iterator after them, which needs
    // both to exist.
    ASSERT_GE(lines.size(), 2u) << *report;
    EXPECT_EQ(lines[0].substr(0, c.want.size()), c.want) << c.name << ": " << lines[0];
    EXPECT_EQ(lines[1], std::to_string(c.providerCalls)) << c.name;
    std::vector<std::string> metrics(lines.begin() + 2, lines.end());
    std::vector<std::string> records;
    // Moves the log lines into their own list, leaving the metric lines in their order for the
    // exact comparison below.
    std::erase_if(metrics, [&records](const std::string& l) {
      if (l.rfind("record ", 0) != 0) return false;
      records.push_back(l);
      return true;
    });
    EXPECT_EQ(metrics, c.metrics) << c.name;
    // Only a renewal attempts a save, so only the case that asked the provider may have an error
    // record.
    if (c.providerCalls == 1) {
      EXPECT_EQ(records, (std::vector<std::string>{"record error: set cache: save cache: write to \"" + file +
                                                   "\": Permission denied"}))
          << c.name;
    } else {
      EXPECT_TRUE(records.empty()) << c.name;
    }
    ::chmod(file.c_str(), 0600);
    // The owner's read permission was restored just above; without it the 0200 case could not be
    // read back.
    EXPECT_EQ(*fs::ReadFile(file, 1 << 20), c.fileContent) << c.name << ": the file stays as it was";
  }
}

TEST(RenewableFileCachedTokener, HandleError) {
  const Error unauthenticated = errors::New("unauthenticated");
  {
    SCOPED_TRACE("another process renewed the token");
    TempDir dir;
    const std::string file = dir / "credentials.yaml";
    Stack s = makeStack(file, {Token("mine", inHours(1))});
    auto mine = s.tokener->BearerToken(bg);
    ASSERT_TRUE(mine.ok());
    // Replaces the entry behind the tokener's back. HandleError must then notice the difference,
    // report success and leave the provider out, which the counts below confirm: one call, none
    // handled.
    tokenCache(file, sdklog::Logger()).Set(bg, "federation/x", Token("theirs", inHours(2)));
    EXPECT_FALSE(s.tokener->HandleError(bg, *mine, unauthenticated));
    EXPECT_EQ(s.tokener->BearerToken(bg)->Token, "theirs");
    EXPECT_EQ(s.fake->calls.load(), 1);
    EXPECT_EQ(s.fake->handled.load(), 0);
  }
  {
    SCOPED_TRACE("the file still holds the failed token");
    TempDir dir;
    const std::string file = dir / "credentials.yaml";
    Stack s = makeStack(file, {Token("bad", inHours(1)), Token("good", inHours(1))});
    auto bad = s.tokener->BearerToken(bg);
    ASSERT_TRUE(bad.ok());
    // The file still matches the failed token, so it is removed and the provider's own answer,
    // here no error, is returned.
    EXPECT_FALSE(s.tokener->HandleError(bg, *bad, unauthenticated));
    EXPECT_FALSE(fs::FileExists(file)) << "the only entry went, and the file with it";
    EXPECT_EQ(s.fake->handled.load(), 1);
    EXPECT_EQ(s.tokener->BearerToken(bg)->Token, "good");
  }
  {
    // The file keeps whole seconds; the token the wrapped tokener handed
    // out is still the one in the file.
    SCOPED_TRACE("the failed token's expiry has a fraction of a second");
    TempDir dir;
    const std::string file = dir / "credentials.yaml";
    const auto fraction = std::chrono::milliseconds(250);
    // If the expiry handed out is 13:00:00.250, the file has 13:00:00. Compared directly, the two
    // would differ and the failed token would pass for a newer one from another process, to be
    // served again.
    Stack s = makeStack(file, {Token("bad", inHours(1) + fraction), Token("good", inHours(1) + fraction)});
    auto bad = s.tokener->BearerToken(bg);
    ASSERT_TRUE(bad.ok());
    EXPECT_FALSE(s.tokener->HandleError(bg, *bad, unauthenticated));
    EXPECT_FALSE(fs::FileExists(file)) << "the failed token is dropped from the file";
    EXPECT_EQ(s.fake->handled.load(), 1);
    EXPECT_EQ(s.tokener->BearerToken(bg)->Token, "good") << "the next call gets a new token";
  }
  {
    SCOPED_TRACE("no error");
    TempDir dir;
    // The provider needs no answers, because an empty error returns before the cache is opened or
    // anything is asked.
    Stack s = makeStack(dir / "credentials.yaml", {});
    EXPECT_FALSE(s.tokener->HandleError(bg, Token("x"), Error()));
    EXPECT_FALSE(fs::FileExists(dir / "credentials.yaml"));
  }
}

}  // namespace
}  // namespace tarvix::auth
