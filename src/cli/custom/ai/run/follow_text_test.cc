#include "cli/custom/ai/run/follow_text.h"

#include <gtest/gtest.h>

namespace tarvix::airun {
namespace {

using namespace std::chrono_literals;

TEST(FollowTextTest, ShortDuration) {
  const std::vector<std::pair<std::chrono::nanoseconds, std::string>> cases = {
      {1h, "1h"}, {24h, "24h"}, {5min, "5m"}, {90min, "1h30m"}, {90s, "1m30s"},
      {0s, "0s"}, {150min, "2h30m"}, {1h + 30s, "1h0m30s"}, {168h, "168h"},
  };
  for (const auto& [d, want] : cases) EXPECT_EQ(shortDuration(d), want) << want;
}

TEST(FollowTextTest, StateDetailsSuffix) {
  EXPECT_EQ(stateDetailsSuffix("", "", {}), "");
  EXPECT_EQ(stateDetailsSuffix("ContainerFailed", "exit 42", {}), " (ContainerFailed: exit 42)");
  EXPECT_EQ(stateDetailsSuffix("ContainerFailed", "", {}), " (ContainerFailed)");
  EXPECT_EQ(stateDetailsSuffix("", "no capacity", {}), " (no capacity)");
  EXPECT_EQ(stateDetailsSuffix("QuotaExceeded", "m", {"gpu (limit: 1, requested: 8)", " (limit: , requested: )"}),
            " (QuotaExceeded: m; gpu (limit: 1, requested: 8);  (limit: , requested: ))");
  EXPECT_EQ(stateDetailsSuffix("", "", {"q (limit: 1, requested: 2)"}), " (q (limit: 1, requested: 2))");
}

}  // namespace
}  // namespace tarvix::airun
