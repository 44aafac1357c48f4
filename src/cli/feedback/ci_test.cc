/*
 * Checks IsCIWithLookup against in-memory environments, so variables of the machine running the
 * tests have no effect.
 */
#include "cli/feedback/ci.h"

#include <gtest/gtest.h>

namespace tarvix::feedback {
namespace {

TEST(IsCIWithLookup, ReadsTheKnownVariables) {
  struct Case {
    const char* name;
    env::MapEnv env;
    bool want;
  };
  // CI=no gives true because the value is not among the three that count as off. With CI=false and
  // JENKINS_URL set, the later variable decides.
  const Case cases[] = {
      {"nothing set", {}, false},
      {"github actions", {{"GITHUB_ACTIONS", "true"}}, true},
      {"CI=0 alone", {{"CI", "0"}}, false},
      {"CI=FALSE alone", {{"CI", "FALSE"}}, false},
      {"CI empty", {{"CI", ""}}, false},
      {"CI=no counts", {{"CI", "no"}}, true},
      {"CI=1", {{"CI", "1"}}, true},
      {"teamcity version", {{"TEAMCITY_VERSION", "2024.1"}}, true},
      {"CI off but jenkins on", {{"CI", "false"}, {"JENKINS_URL", "https://ci.example"}}, true},
      {"unrelated variable", {{"CONTINUOUS", "1"}}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsCIWithLookup(c.env), c.want) << c.name;
  }
}

}  // namespace
}  // namespace tarvix::feedback
