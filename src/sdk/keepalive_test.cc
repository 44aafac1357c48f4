/*
 * Runs keepaliveConfigFromEnv over a table of in-memory environments and compares either the exact
 * error text or the resulting settings. The rows cover defaults, trimming, keepalive switched off
 * and rejected values.
 */
#include "sdk/keepalive.h"

#include <gtest/gtest.h>

namespace tarvix::sdk {
namespace {

using std::chrono::milliseconds;

TEST(KeepaliveTest, FromEnvironment) {
  struct Case {
    std::string name;
    env::MapEnv env;
    // Empty both when keepalive is off and when the row expects an error; the error field tells
    // the two apart.
    std::optional<conn::KeepaliveParams> want;
    std::string error;
  };
  // 20 s, 10 s and true, expected for an empty environment and for a blank time alike.
  const conn::KeepaliveParams defaults{milliseconds(20000), milliseconds(10000), true};
  // In the trimmed row 1m30s is 60 s + 30 s = 90000 ms, and 1.5s is 1500 ms.
  const std::vector<Case> cases = {
      {"defaults", {}, defaults, ""},
      {"blank time counts as unset", {{"TARVIX_GRPC_KEEPALIVE_TIME", "  \t"}}, defaults, ""},
      {"values trimmed",
       {{"TARVIX_GRPC_KEEPALIVE_TIME", " 1m30s "}, {"TARVIX_GRPC_KEEPALIVE_TIMEOUT", "1.5s"},
        {"TARVIX_GRPC_KEEPALIVE_PERMIT_WITHOUT_STREAM", "F"}},
       conn::KeepaliveParams{milliseconds(90000), milliseconds(1500), false},
       ""},
      {"zero time turns keepalive off and allows a zero timeout",
       {{"TARVIX_GRPC_KEEPALIVE_TIME", "0"}, {"TARVIX_GRPC_KEEPALIVE_TIMEOUT", "0"}},
       std::nullopt,
       ""},
      {"zero timeout while on",
       {{"TARVIX_GRPC_KEEPALIVE_TIME", "30s"}, {"TARVIX_GRPC_KEEPALIVE_TIMEOUT", "0"}},
       std::nullopt,
       "TARVIX_GRPC_KEEPALIVE_TIMEOUT must be positive when keepalive is enabled"},
      {"negative time", {{"TARVIX_GRPC_KEEPALIVE_TIME", "-5s"}}, std::nullopt,
       "TARVIX_GRPC_KEEPALIVE_TIME must not be negative"},
      {"bad time", {{"TARVIX_GRPC_KEEPALIVE_TIME", "20"}}, std::nullopt,
       "parse TARVIX_GRPC_KEEPALIVE_TIME: time: invalid duration \"20\""},
      {"bad timeout", {{"TARVIX_GRPC_KEEPALIVE_TIMEOUT", "soon"}}, std::nullopt,
       "parse TARVIX_GRPC_KEEPALIVE_TIMEOUT: time: invalid duration \"soon\""},
      {"bad boolean", {{"TARVIX_GRPC_KEEPALIVE_PERMIT_WITHOUT_STREAM", "yes"}}, std::nullopt,
       "parse TARVIX_GRPC_KEEPALIVE_PERMIT_WITHOUT_STREAM: strconv.ParseBool: parsing \"yes\": invalid syntax"},
  };
  for (const auto& c : cases) {
    auto got = keepaliveConfigFromEnv(c.env);
    if (!c.error.empty()) {
      ASSERT_FALSE(got.ok()) << c.name;
      // The whole message is compared, so rewording an error in the parser also means changing
      // these rows.
      EXPECT_EQ(got.error().Message(), c.error) << c.name;
      continue;
    }
    ASSERT_TRUE(got.ok()) << c.name << ": " << got.error().Message();
    // Stops the test when only one side has settings, since the comparisons below dereference
    // both.
    ASSERT_EQ(got->has_value(), c.want.has_value()) << c.name;
    // Both sides are empty here, so there are no fields to compare.
    if (!c.want) continue;
    EXPECT_EQ((*got)->time, c.want->time) << c.name;
    EXPECT_EQ((*got)->timeout, c.want->timeout) << c.name;
    EXPECT_EQ((*got)->permitWithoutStream, c.want->permitWithoutStream) << c.name;
  }
}

}  // namespace
}  // namespace tarvix::sdk
