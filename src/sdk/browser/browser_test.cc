#include "sdk/browser/browser.h"

#include <gtest/gtest.h>

#include "base/fs/atomic_write.h"
#include "base/fs/file.h"
#include "base/fs/testing_tempdir.h"

namespace tarvix::browser {
namespace {

class BrowserTest : public ::testing::Test {
 protected:
  // An opener on PATH that writes its arguments, one per line, and then
  // says something and exits with the given status.
  void installOpener(int status) {
    std::string script = "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\" >> '" + dir_.path() +
                         "/args'; done\necho opener says hi\nexit " + std::to_string(status) + "\n";
    ASSERT_FALSE(fs::WriteFileAtomic(dir_.path() + "/" + OpenerName(), script, 0755));
  }
  env::MapEnv env() const { return env::MapEnv{{"PATH", dir_.path()}}; }

  fs::testing::TempDir dir_;
};

TEST_F(BrowserTest, OpensOnlyWebAddresses) {
  installOpener(0);
  struct Case {
    const char* url;
    bool ok;
  };
  const Case cases[] = {
      {"https://example.test/form?a=1&b=$(id)", true},
      {"http://127.0.0.1:8080/callback", true},
      {"file:///etc/passwd", false},
      {"--help", false},
      {"javascript:alert(1)", false},
  };
  for (const auto& c : cases) {
    auto cmd = Command(Context::Background(), c.url, env());
    EXPECT_EQ(cmd.ok(), c.ok) << c.url;
  }
}

TEST_F(BrowserTest, RunsTheOpenerWithTheURLAsOneArgument) {
  installOpener(0);
  const std::string url = "https://example.test/form?a=1&b=$(id) ;x";
  auto cmd = Command(Context::Background(), url, env());
  ASSERT_TRUE(cmd.ok()) << cmd.error().Message();
  ASSERT_FALSE(browser::Run(Context::Background(), nullptr, *cmd));
  EXPECT_EQ(*fs::ReadFile(dir_.path() + "/args"), url + "\n");
}

TEST_F(BrowserTest, FailuresCarryTheOutput) {
  installOpener(3);
  auto cmd = Command(Context::Background(), "https://example.test/", env());
  ASSERT_TRUE(cmd.ok());
  Error err = browser::Run(Context::Background(), nullptr, *cmd);
  ASSERT_TRUE(err);
  EXPECT_NE(err.Message().find("exit status 3"), std::string::npos) << err.Message();
  EXPECT_NE(err.Message().find("opener says hi"), std::string::npos) << err.Message();
}

TEST_F(BrowserTest, MissingOpenerIsAnError) {
  auto cmd = Command(Context::Background(), "https://example.test/", env());
  EXPECT_FALSE(cmd.ok());
}

}  // namespace
}  // namespace tarvix::browser
