/*
 * Runs NewColor and Sprint under each setting of NO_COLOR, changing the real process environment
 * and putting it back at the end.
 */
#include "cli/output/printer/color.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace tarvix::output {
namespace {

TEST(NewColorTest, EnabledAndNoColor) {
  struct Case {
    std::string name;
    bool enabled;
    // No value means the variable is removed; an empty string means it is set but empty.
    std::optional<std::string> noColor;
    std::string want;
  };
  const Case cases[] = {
      {"enabled", true, std::nullopt, "\x1b[33mwarn\x1b[0m"},
      {"disabled", false, std::nullopt, "warn"},
      {"NO_COLOR set", true, "1", "warn"},
      {"NO_COLOR empty keeps colour", true, "", "\x1b[33mwarn\x1b[0m"},
  };
  const char* saved = std::getenv("NO_COLOR");
  // Copied, because setenv and unsetenv may invalidate the pointer from getenv.
  const std::optional<std::string> restore = saved ? std::optional<std::string>(saved) : std::nullopt;
  for (const auto& c : cases) {
    if (c.noColor) {
      setenv("NO_COLOR", c.noColor->c_str(), 1);
    } else {
      unsetenv("NO_COLOR");
    }
    // EXPECT carries on after a mismatch, so the restoring code below is still reached.
    EXPECT_EQ(NewColor(33, c.enabled).Sprint("warn"), c.want) << c.name;
  }
  if (restore) {
    setenv("NO_COLOR", restore->c_str(), 1);
  } else {
    unsetenv("NO_COLOR");
  }
}

}  // namespace
}  // namespace tarvix::output
