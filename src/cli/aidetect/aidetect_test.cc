/*
 * Checks slug rewriting on single values, then runs agent and host detection over the same small
 * environments, since one variable can answer both questions or just one of them.
 */
#include "cli/aidetect/aidetect.h"

#include <gtest/gtest.h>

namespace tarvix::aidetect {
namespace {

TEST(AgentSlugTest, Cases) {
  struct Case {
    std::string raw, want;
  };
  // Outer blanks are trimmed but an inner one refuses the value, and 65 letters are one past the
  // limit.
  const Case cases[] = {
      {"MyTool@1.2", "mytool/1.2"},
      {"claude-code_2-1-7_agent", "claude-code/2.1.7"},
      {"github_copilot_cli_agent", "github-copilot"},
      {"foo/agent", "foo"},
      {"has blank", ""},
      {"  Trimmed  ", "trimmed"},
      {std::string(65, 'a'), ""},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(AgentSlug(c.raw), c.want) << c.raw;
}

TEST(DetectTest, RulesInOrder) {
  struct Case {
    const char* name;
    std::map<std::string, std::string> vars;
    std::string agent, host;
  };
  // Cases that set two variables pin precedence: with GEMINI_CLI and CLAUDE_CODE both on, the
  // claude-code rule comes first. Moving a rule between tables can break them.
  const Case cases[] = {
      {"nothing", {}, "", ""},
      {"true-like is unknown", {{"AI_AGENT", "true"}}, "unknown", ""},
      {"true-like then a later rule", {{"AI_AGENT", "yes"}, {"CRUSH", "1"}}, "crush", ""},
      {"false-like skipped", {{"AI_AGENT", "false"}, {"GEMINI_CLI", "1"}}, "gemini", ""},
      {"AGENT after AI_AGENT", {{"AI_AGENT", "1"}, {"AGENT", "Tool@2"}}, "tool/2", ""},
      {"openclaw acp client is a host", {{"OPENCLAW_SHELL", "acp-client"}}, "", "openclaw"},
      {"openclaw cli", {{"OPENCLAW_CLI", "1"}}, "openclaw", ""},
      {"kiro needs both", {{"AGENT_DISPLAY_OUT", "x"}}, "", ""},
      {"kiro", {{"AGENT_DISPLAY_OUT", "x"}, {"AGENT_CONTEXT_OUT", "y"}}, "kiro", ""},
      {"grok exact 1 only", {{"GROK_AGENT", "true"}}, "", ""},
      {"grok", {{"GROK_AGENT", "1"}}, "grok", ""},
      {"claude before gemini", {{"GEMINI_CLI", "1"}, {"CLAUDE_CODE", "1"}}, "claude-code", ""},
      {"claude desktop host", {{"CLAUDE_CODE", "1"}, {"CLAUDE_CODE_ENTRYPOINT", "claude-desktop"}}, "claude-code",
       "claude-desktop"},
      {"copilot vscode", {{"COPILOT_AGENT", "on"}}, "github-copilot", "vscode"},
      {"cursor role", {{"CURSOR_EXTENSION_HOST_ROLE", "agent-exec"}}, "cursor", ""},
      {"warp", {{"OZ_RUN_ID", "r"}}, "warp", "warp-oz"},
      {"off is not on", {{"QWEN_CODE", "OFF"}}, "", ""},
  };
  for (const auto& c : cases) {
    // A fresh environment for each case keeps variables from leaking into the next.
    env::MapEnv e;
    for (const auto& [k, v] : c.vars) e.Set(k, v);
    EXPECT_EQ(Detect(e), c.agent) << c.name;
    // An empty host is an expectation too: "crush" names an agent and no host.
    EXPECT_EQ(DetectHost(e), c.host) << c.name;
  }
}

}  // namespace
}  // namespace tarvix::aidetect
