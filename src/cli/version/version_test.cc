/*
 * Checks VersionFrom with made-up stamps, then the running build's own stamps through Version.
 */
#include "cli/version/version.h"

#include <gtest/gtest.h>

namespace tarvix::cli {
namespace {

TEST(VersionTest, ShortFullAndUnknown) {
  BuildStamps good{"0.12.318", "2026-12-09T12-27-20Z", "stamped"};
  EXPECT_EQ(*VersionFrom(good, false), "0.12.318");
  EXPECT_EQ(*VersionFrom(good, true),
            std::string("Tarvix CLI 0.12.318 2026-12-09T12-27-20Z ") + TargetOS() + "/" + TargetArch());

  // The version itself parses here, so the marker alone causes the error.
  BuildStamps unstamped{"0.12.318", "x", "<unknown>"};
  EXPECT_EQ(VersionFrom(unstamped, false).error().Message(), "Unknown version");
  // Here the marker is fine and the version alone fails.
  BuildStamps notSemver{"v1.2", "x", "stamped"};
  EXPECT_EQ(VersionFrom(notSemver, true).error().Message(), "Unknown version");
  EXPECT_TRUE(Version(false).ok()) << "the build stamps a semantic version";
}

}  // namespace
}  // namespace tarvix::cli
