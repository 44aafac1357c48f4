#include "sdk/auth/filecache/file_cached_tokener.h"

#include <gtest/gtest.h>

#include <fstream>

#include "base/fs/file.h"
#include "base/fs/testing_tempdir.h"
#include "sdk/auth/tokener/basic_tokeners.h"
#include "sdk/auth/tokener/testing.h"

namespace tarvix::auth {
namespace {

using fs::testing::TempDir;
using testing::FakeTokener;
using testing::RecordingMetrics;
using testing::Token;

const Context bg = Context::Background();

std::chrono::system_clock::time_point inHours(int h) {
  return std::chrono::time_point_cast<std::chrono::seconds>(std::chrono::system_clock::now()) +
         std::chrono::hours(h);
}

struct Stack {
  std::shared_ptr<FakeTokener> fake;
  std::shared_ptr<RecordingMetrics> metrics = std::make_shared<RecordingMetrics>();
  std::shared_ptr<RenewableFileCachedTokener> tokener;
};

Stack makeStack(const std::string& file, std::vector<Result<BearerToken>> answers) {
  Stack s;
  s.fake = std::make_shared<FakeTokener>(std::move(answers));
  s.tokener = NewFileCacheTokener(NewTypedNameWrapper("federation/x", "federation", s.fake), {WithMetrics(s.metrics)});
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
    EXPECT_EQ(tokenCache(file, sdklog::Logger()).Get(bg, "federation/x")->Token, c.wantStored ? "fresh" : "")
        << c.name;
  }
}

TEST(RenewableFileCachedTokener, UnreadableCacheStopsBeforeTheProvider) {
  TempDir dir;
  std::ofstream(dir / "plain-file") << "x";
  Stack s = makeStack(dir / "plain-file/credentials.yaml", {Token("fresh")});
  auto got = s.tokener->BearerToken(bg);
  ASSERT_FALSE(got.ok());
  EXPECT_EQ(got.error().Message().rfind("get from cache: get from cache: lock cache file: ", 0), 0u)
      << got.error().Message();
  EXPECT_EQ(s.fake->calls.load(), 0);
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
    Stack s = makeStack(dir / "credentials.yaml", {});
    EXPECT_FALSE(s.tokener->HandleError(bg, Token("x"), Error()));
    EXPECT_FALSE(fs::FileExists(dir / "credentials.yaml"));
  }
}

}  // namespace
}  // namespace tarvix::auth
