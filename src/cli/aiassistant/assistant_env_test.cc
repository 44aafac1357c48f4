/*
 * Feeds raw variable values to the reader through a map-backed environment, so the process
 * environment plays no part.
 */
#include "cli/aiassistant/assistant_env.h"

#include <gtest/gtest.h>

namespace tarvix::aiassistant {
namespace {

TEST(ReadAssistantEnvTest, Cases) {
  struct Case {
    std::string raw;
    bool present;
    std::string traceID;
    bool validateOnly, skipSDK;
  };
  // Covers empty, malformed and non-object input, an unknown key that is ignored, and a string
  // where a boolean is required.
  const Case cases[] = {
      {"", false, "", false, false},
      {"not json", false, "", false, false},
      {"[1]", false, "", false, false},
      {R"({"trace_id":"abc","validate_only":true,"other":1})", true, "abc", true, false},
      {R"({"skip_sdk_init":true})", true, "", false, true},
      {R"({"validate_only":"yes"})", false, "", false, false},
  };
  for (const auto& c : cases) {
    env::MapEnv e;
    // The empty case leaves the variable unset.
    if (!c.raw.empty()) e.Set("TARVIX_AI_ASSISTANT_EXTERNAL_DATA", c.raw);
    auto cfg = ReadAssistantEnv(e);
    ASSERT_EQ(cfg.has_value(), c.present) << c.raw;
    // There are no fields to compare when absence was expected.
    if (!cfg) continue;
    EXPECT_EQ(cfg->TraceID, c.traceID) << c.raw;
    EXPECT_EQ(cfg->ValidateOnly, c.validateOnly) << c.raw;
    EXPECT_EQ(cfg->SkipSDKInit, c.skipSDK) << c.raw;
  }
}

}  // namespace
}  // namespace tarvix::aiassistant
