/*
 * Pins down how release addresses are joined, which schemes are accepted, and how the environment
 * variable replaces the default base. Nothing is fetched; the functions only work on strings and
 * the process environment.
 */
#include "cli/update/settings.h"

#include <gtest/gtest.h>

namespace tarvix::update {
namespace {

TEST(ReleaseURL, JoinsEscapedSegmentsUnderTheBase) {
  struct Case {
    const char* name;
    std::string base;
    std::initializer_list<std::string_view> segments;
    std::string want;
  };
  // The third case has both dots and slashes in one segment: with the slashes escaped, the dots no
  // longer form a parent step. In the last, "a:b" would read as scheme "a" without the "./" that
  // ReleaseURL puts in front.
  const Case cases[] = {
      {"stable", "https://r.example/cli/release/", {"stable"}, "https://r.example/cli/release/stable"},
      {"artifact", "https://r.example/cli/release/", {"1.2.3", "linux", "amd64", "tarvix"},
       "https://r.example/cli/release/1.2.3/linux/amd64/tarvix"},
      {"segment with slash and dots stays one segment", "https://r.example/cli/release/", {"../x/y"},
       "https://r.example/cli/release/..%2Fx%2Fy"},
      {"colon is no scheme", "http://127.0.0.1:8/cli/release/", {"a:b"}, "http://127.0.0.1:8/cli/release/a:b"},
  };
  for (const auto& c : cases) {
    auto got = ReleaseURL(c.base, c.segments);
    ASSERT_TRUE(got.ok()) << c.name << ": " << got.error().Message();
    EXPECT_EQ(*got, c.want) << c.name;
  }
}

TEST(CheckReleaseURL, HttpsOrLoopbackOnly) {
  struct Case {
    const char* url;
    bool ok;
  };
  const Case cases[] = {
      {"https://r.example/cli/release/stable", true},
      {"http://127.0.0.1:9000/cli/release/stable", true},
      {"http://[::1]:9000/stable", true},
      {"http://r.example/cli/release/stable", false},
      {"ftp://r.example/stable", false},
      {"file:///etc/passwd", false},
  };
  // An Error is false when empty, so the negation is true for an accepted address.
  for (const auto& c : cases) EXPECT_EQ(!CheckReleaseURL(c.url), c.ok) << c.url;
}

TEST(ReleaseBaseURL, EnvironmentOverridesAndEndsInSlash) {
  ::setenv(kReleaseBaseURLEnv, "http://127.0.0.1:1/mirror", 1);
  // The value was set without a final slash, which the function adds.
  EXPECT_EQ(ReleaseBaseURL(), "http://127.0.0.1:1/mirror/");
  ::unsetenv(kReleaseBaseURLEnv);
  EXPECT_EQ(ReleaseBaseURL().substr(0, 8), "https://");
}

}  // namespace
}  // namespace tarvix::update
