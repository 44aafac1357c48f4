#include "sdk/config/paths/paths.h"

#include <gtest/gtest.h>
#include <stdlib.h>

namespace tarvix::config {
namespace {

TEST(Paths, ExpandHomeDir) {
  const char* old = ::getenv("HOME");
  const std::string saved = old ? old : "";
  ::setenv("HOME", "/home/u", 1);
  struct Case {
    std::string in;
    std::string want;
    std::string wantErr;
  };
  const Case cases[] = {
      {"", "", ""},
      {"~", "/home/u", ""},
      {"~/", "/home/u", ""},
      {"~/a/../b/token", "/home/u/b/token", ""},
      {"/abs/~/x", "/abs/~/x", ""},
      {"rel/~", "rel/~", ""},
      {"~bob/x", "", "cannot expand user-specific home dir"},
  };
  for (const Case& c : cases) {
    auto got = ExpandHomeDir(c.in);
    if (!c.wantErr.empty()) {
      ASSERT_FALSE(got.ok()) << c.in;
      EXPECT_EQ(got.error().Message(), c.wantErr) << c.in;
    } else {
      ASSERT_TRUE(got.ok()) << c.in;
      EXPECT_EQ(*got, c.want) << c.in;
    }
  }
  auto path = GetDefaultConfigPath();
  ASSERT_TRUE(path.ok());
  EXPECT_EQ(*path, "/home/u/.tarvix/config.yaml");
  if (old) ::setenv("HOME", saved.c_str(), 1);
}

}  // namespace
}  // namespace tarvix::config
