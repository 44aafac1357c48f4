/*
 * Checks the suffix for each mix of code, message and quota texts, including none at all, which
 * must give an empty string without brackets.
 */
#include "cli/custom/ai/run/follow_text.h"

#include <gtest/gtest.h>

namespace tarvix::airun {
namespace {

TEST(FollowTextTest, StateDetailsSuffix) {
  EXPECT_EQ(stateDetailsSuffix("", "", {}), "");
  EXPECT_EQ(stateDetailsSuffix("ContainerFailed", "exit 42", {}), " (ContainerFailed: exit 42)");
  EXPECT_EQ(stateDetailsSuffix("ContainerFailed", "", {}), " (ContainerFailed)");
  EXPECT_EQ(stateDetailsSuffix("", "no capacity", {}), " (no capacity)");
  // Quota texts are joined unchanged: the second one's own leading space gives two spaces after
  // the semicolon.
  EXPECT_EQ(stateDetailsSuffix("QuotaExceeded", "m", {"gpu (limit: 1, requested: 8)", " (limit: , requested: )"}),
            " (QuotaExceeded: m; gpu (limit: 1, requested: 8);  (limit: , requested: ))");
  EXPECT_EQ(stateDetailsSuffix("", "", {"q (limit: 1, requested: 2)"}), " (q (limit: 1, requested: 2))");
}

}  // namespace
}  // namespace tarvix::airun
