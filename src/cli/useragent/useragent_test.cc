/*
 * Checks the user agent text and its errors with a made-up environment, terminal state and
 * version, so the results do not depend on where the test runs. One test runs whole strings
 * through UserAgentWith; the other pins the exact wording of the prefix errors.
 */
#include "cli/useragent/useragent.h"

#include <gtest/gtest.h>

#include "cli/errors/exit_code.h"

namespace tarvix::cli {
namespace {

TEST(UserAgentTest, CommentItemsAndPrefix) {
  Result<std::string> version = std::string("1.2.3");
  struct Case {
    const char* name;
    std::map<std::string, std::string> vars;
    bool tty;
    std::string want;
    int wantExit;  // 0: no error
  };
  const Case cases[] = {
      {"terminal", {}, true, "tarvix-cli/1.2.3 (tty)", 0},
      {"pipe", {}, false, "tarvix-cli/1.2.3 (notty)", 0},
      {"unknown agent", {{"AI_AGENT", "true"}}, false, "tarvix-cli/1.2.3 (agent/unknown; notty)", 0},
      {"agent and host", {{"CLAUDE_CODE", "1"}, {"CLAUDE_CODE_ENTRYPOINT", "claude-desktop"}}, true,
       "tarvix-cli/1.2.3 (agent/claude-code; agent-host/claude-desktop; tty)", 0},
      {"prefix", {{"TARVIX_CLI_USER_AGENT_PREFIX", "myapp/1.0 (linux; arch/x86_64)"}}, false,
       "myapp/1.0 (linux; arch/x86_64) tarvix-cli/1.2.3 (notty)", 0},
      {"mixed-case prefix", {{"TARVIX_CLI_USER_AGENT_PREFIX", "MyApp/1.0"}}, false, "tarvix-cli/1.2.3 (notty)", 2},
      {"long prefix", {{"TARVIX_CLI_USER_AGENT_PREFIX", std::string(1025, 'a')}}, false, "tarvix-cli/1.2.3 (notty)", 2},
  };
  for (const auto& c : cases) {
    // A new environment for each case, so variables of one case do not reach the next.
    env::MapEnv e;
    for (const auto& [k, v] : c.vars) e.Set(k, v);
    auto [ua, err] = UserAgentWith(e, c.tty, version);
    EXPECT_EQ(ua, c.want) << c.name;
    // A rejected prefix has to give both the plain text and exit code 2; checking only the text
    // would miss a lost error.
    EXPECT_EQ(clierrors::ExitCode(err), c.wantExit) << c.name << ": " << err.Message();
  }
}

TEST(UserAgentTest, PrefixMessages) {
  EXPECT_EQ(ValidateUserAgentPrefix("A").Message(),
            "TARVIX_CLI_USER_AGENT_PREFIX must contain lowercase products, optional /versions, and optional "
            "(key; key/value) comments");
  // Each character is allowed by the pattern, so only the length, one byte over the limit, can be
  // the cause.
  EXPECT_EQ(ValidateUserAgentPrefix(std::string(1025, 'a')).Message(),
            "TARVIX_CLI_USER_AGENT_PREFIX must not exceed 1024 bytes");
  EXPECT_FALSE(ValidateUserAgentPrefix(""));
  EXPECT_FALSE(ValidateUserAgentPrefix("a/1 b (k; k2/v2)"));
}

}  // namespace
}  // namespace tarvix::cli
