/*
 * Pins HOME to a known value and compares each result with an exact path.
 */
#include "cli/fs/abspath.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>

namespace tarvix::cli {
namespace {

TEST(GetAbsolutePathTest, HomeAndRelativePaths) {
  // Copied into a string because setenv may invalidate the pointer getenv returned.
  std::string oldHome = getenv("HOME") ? getenv("HOME") : "";
  setenv("HOME", "/home/someone", 1);
  std::string cwd = std::filesystem::current_path().string();
  struct Case {
    std::string in, want;
  };
  const Case cases[] = {
      {"~", "/home/someone"},
      {"~/x", "/home/someone/x"},
      {"~/a/../b", "/home/someone/a/../b"},
      {"~name/x", cwd + "/~name/x"},
      {"rel/./p", cwd + "/rel/p"},
      {"/abs/../path", "/path"},
  };
  for (const auto& c : cases) {
    auto got = GetAbsolutePath(c.in);
    // Fatal on failure, since the next line dereferences the result.
    ASSERT_TRUE(got.ok()) << c.in;
    EXPECT_EQ(*got, c.want) << c.in;
  }
  setenv("HOME", oldHome.c_str(), 1);
}

}  // namespace
}  // namespace tarvix::cli
