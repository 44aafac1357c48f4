#include "sdk/auth/filecache/file_tokener.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <fstream>

#include "base/fs/testing_tempdir.h"
#include "sdk/auth/tokener/testing.h"

namespace tarvix::auth::file_tokener_test {
namespace {

using fs::testing::TempDir;
using testing::Token;

const Context bg = Context::Background();

TEST(FileTokener, Reading) {
  struct Case {
    const char* name;
    std::string content;
    std::string want;
    bool wantNewlineError;
  };
  const Case cases[] = {
      {"token and a line end", "tok\n", "tok", false},
      {"surrounding blanks", "  \t tok \r\n", "tok", false},
      {"inner blanks and carriage return", "to k\rx", "to k\rx", false},
      {"two lines", "a\nb\n", "", true},
      {"empty", "", "", false},
  };
  for (const Case& c : cases) {
    TempDir dir;
    std::ofstream(dir / "token") << c.content;
    auto t = NewFileTokener(dir / "token", std::chrono::minutes(5));
    ASSERT_TRUE(t.ok()) << c.name;
    auto got = (*t)->BearerToken(bg);
    if (c.wantNewlineError) {
      ASSERT_FALSE(got.ok()) << c.name;
      EXPECT_EQ(got.error().Message(), "invalid token file: " + (dir / "token") + " contains newline") << c.name;
    } else {
      ASSERT_TRUE(got.ok()) << c.name;
      EXPECT_EQ(got->Token, c.want) << c.name;
      EXPECT_FALSE(got->HasExpiry()) << c.name;
    }
  }
  auto missing = NewFileTokener("/nonexistent/token", std::chrono::minutes(5));
  ASSERT_TRUE(missing.ok());
  EXPECT_EQ((*missing)->BearerToken(bg).error().Message().rfind("read file: ", 0), 0u);
  EXPECT_EQ(NewFileTokener("~bob/token", std::chrono::minutes(5)).error().Message(),
            "expand home: cannot expand user-specific home dir");
}

TEST(FileTokener, KeepsTheTokenUntilThePeriodOrAFailure) {
  TempDir dir;
  const std::string path = dir / "token";
  std::ofstream(path) << "one";
  auto t = NewFileTokener(path, std::chrono::hours(1));
  ASSERT_TRUE(t.ok());
  EXPECT_EQ((*t)->BearerToken(bg)->Token, "one");
  std::ofstream(path) << "two";
  EXPECT_EQ((*t)->BearerToken(bg)->Token, "one") << "within the period";
  const Error unauthenticated = errors::New("unauthenticated");
  EXPECT_FALSE((*t)->HandleError(bg, Token("one"), unauthenticated)) << "the file holds another token";
  EXPECT_EQ((*t)->BearerToken(bg)->Token, "two");
  EXPECT_EQ((*t)->HandleError(bg, Token("two"), unauthenticated), unauthenticated) << "nothing newer";
  ::unlink(path.c_str());
  const Error joined = (*t)->HandleError(bg, Token("two"), unauthenticated);
  ASSERT_TRUE(joined);
  EXPECT_NE(joined.Message().find("read file: "), std::string::npos);
  EXPECT_TRUE(errors::Is(joined, unauthenticated));

  std::ofstream(path) << "zero-period";
  auto forever = NewFileTokener(path, std::chrono::nanoseconds::zero());
  EXPECT_EQ((*forever)->BearerToken(bg)->Token, "zero-period");
  std::ofstream(path) << "changed";
  EXPECT_EQ((*forever)->BearerToken(bg)->Token, "zero-period");
}

TEST(FileTokener, HomeDirectoryPath) {
  TempDir home;
  const char* old = ::getenv("HOME");
  const std::string saved = old ? old : "";
  ::setenv("HOME", home.path().c_str(), 1);
  std::ofstream(home / "tok") << "from-home";
  auto t = NewFileTokener("~/tok", std::chrono::minutes(5));
  ASSERT_TRUE(t.ok());
  EXPECT_EQ((*t)->BearerToken(bg)->Token, "from-home");
  if (old) ::setenv("HOME", saved.c_str(), 1);
}

}  // namespace
}  // namespace tarvix::auth::file_tokener_test
