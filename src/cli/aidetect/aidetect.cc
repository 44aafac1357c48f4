/*
 * Maps environment variables to two independent answers: the agent's slug and the slug of the
 * application hosting it. Detect first trusts a slug named outright in AI_AGENT or AGENT, then
 * walks rule tables in order, where the first match wins. DetectHost runs its own ordered checks
 * and does not use the agent found. Flag-like values are trimmed and lowercased before they are
 * compared, while several exact comparisons deliberately use the raw value.
 */
#include "cli/aidetect/aidetect.h"

#include <re2/re2.h>

#include "base/text/strings.h"

namespace tarvix::aidetect {

namespace {

std::string normalise(std::string_view s) { return text::ToLower(text::TrimSpace(s)); }

const RE2& slugPattern() {
  // A name, at most one @version, then any number of /segments. The static is built once, on first
  // use.
  static const RE2 re("^[a-z0-9._-]+(@[a-z0-9._-]+)?(/[a-z0-9._-]+)*$");
  return re;
}

const RE2& claudeVersionPattern() {
  static const RE2 re("^claude-code_([0-9]+-[0-9]+-[0-9]+)_agent$");
  return re;
}

std::string normalisedVar(const env::Env& env, std::string_view name) { return normalise(env.Get(name)); }

struct Rule {
  std::vector<std::string_view> enabled;  // any of these on
  std::vector<std::string_view> set;      // or any of these set
  const char* slug;
};

}  // namespace

bool IsFalsey(std::string_view v) {
  // Expects trimmed, lowercase input: "OFF" itself is not matched, which is why EnvEnabled
  // normalises first.
  return v == "0" || v == "f" || v == "n" || v == "no" || v == "off" || v == "false";
}

bool IsTruthy(std::string_view v) {
  return v == "1" || v == "t" || v == "y" || v == "on" || v == "yes" || v == "true";
}

bool EnvEnabled(const env::Env& env, const std::vector<std::string_view>& names) {
  for (auto name : names) {
    std::string v = normalisedVar(env, name);
    // Any text that is not false-like counts as on, so "tui" enables a variable just as "1" does.
    if (!v.empty() && !IsFalsey(v)) return true;
  }
  return false;
}

bool EnvSet(const env::Env& env, const std::vector<std::string_view>& names) {
  for (auto name : names) {
    // Looks at the raw value, so "0" or "false" still counts as set. Use this for identifiers and
    // paths, not for switches.
    if (!env.Get(name).empty()) return true;
  }
  return false;
}

std::string AgentSlug(std::string_view raw) {
  std::string v = normalise(raw);
  // Refuses inner blanks and other characters before any rewriting; an empty value fails here too.
  if (!RE2::FullMatch(v, slugPattern())) return "";
  static const char* const copilot[] = {"github_copilot_cli",       "github_copilot_cloud",
                                        "github_copilot_vscode",    "github_copilot_app_agent",
                                        "github_copilot_cli_agent", "github_copilot_cloud_agent",
                                        "github_copilot_vscode_agent"};
  // These values also fit the slug pattern, so without this step each would be returned as a slug
  // of its own.
  for (const char* c : copilot) {
    if (v == c) return "github-copilot";
  }
  std::string version;
  if (RE2::FullMatch(v, claudeVersionPattern(), &version)) {
    // "claude-code_2-1-7_agent" captures "2-1-7", which becomes "2.1.7" and then
    // "claude-code/2.1.7".
    for (char& c : version) {
      if (c == '-') c = '.';
    }
    v = "claude-code/" + version;
  }
  // Six is the length of "/agent". The pattern demands a name before the slash, so something
  // always remains.
  if (text::HasSuffix(v, "/agent")) v.resize(v.size() - 6);
  // Length is measured after the rewriting: 60 letters plus "/agent" pass, 65 letters do not.
  if (v.size() > 64 || !RE2::FullMatch(v, slugPattern())) return "";
  if (auto at = v.find('@'); at != std::string::npos) v[at] = '/';
  return v;
}

std::string Detect(const env::Env& env) {
  bool unknown = false;
  for (const char* name : {"AI_AGENT", "AGENT"}) {
    std::string slug = AgentSlug(env.Get(name));
    if (slug.empty() || IsFalsey(slug)) continue;
    // A bare "yes" says that some agent is running but not which, so the search goes on and a
    // later variable or rule may still name it.
    if (IsTruthy(slug)) {
      unknown = true;
      continue;
    }
    return slug;
  }
  std::string openclawShell = normalisedVar(env, "OPENCLAW_SHELL");
  // These two shell values rule out openclaw as the agent even when OPENCLAW_CLI is on; DetectHost
  // reports "acp-client" as a host instead.
  if (openclawShell != "tui-local" && openclawShell != "acp-client" &&
      EnvEnabled(env, {"OPENCLAW_CLI", "OPENCLAW_SHELL"})) {
    return "openclaw";
  }
  // Order is precedence, here and in the tables below. They are separate tables because the checks
  // between them need something a Rule cannot express.
  static const std::vector<Rule> rules = {
      {{"QWEN_CODE"}, {}, "qwen-code"},
      {{"DSH_SHELL"}, {"DSH_SESSION_ID", "DSH_SESSION_JSONL"}, "deepseek-harness"},
      {{"KILO"}, {}, "kilo"},
      {{}, {"AMP_CURRENT_THREAD_ID"}, "amp"},
      {{"COPILOT_CLI", "COPILOT_AGENT"}, {"COPILOT_AGENT_SESSION_ID"}, "github-copilot"},
  };
  for (const auto& r : rules) {
    if (EnvEnabled(env, r.enabled) || EnvSet(env, r.set)) return r.slug;
  }
  // A Rule matches on any one of its variables, whereas this needs both.
  if (EnvSet(env, {"AGENT_DISPLAY_OUT"}) && EnvSet(env, {"AGENT_CONTEXT_OUT"})) return "kiro";
  static const std::vector<Rule> more = {
      {{"VIBE_SESSION"}, {}, "mistral-vibe"},
      {{"FIREBENDER_TERMINAL"}, {}, "firebender"},
      {{"HERMES_AGENT"}, {"HERMES_SESSION_ID"}, "hermes-agent"},
      {{}, {"KIMI_PLUGIN_ROOT"}, "kimi"},
      {{}, {"GROK_PLUGIN_ROOT", "GROK_PLUGIN_DATA"}, "grok"},
      {{"CLAUDE_CODE_IS_COWORK"}, {}, "claude-cowork"},
      {{"CLAUDE_CODE_CHILD_SESSION", "CLAUDE_CODE"}, {"CLAUDE_CODE_SESSION_ID"}, "claude-code"},
      {{"CODEX_CI", "CODEX_SANDBOX_NETWORK_DISABLED"},
       {"CODEX_THREAD_ID", "CODEX_SESSION_ID", "CODEX_TOOL_CALL_ID", "CODEX_SANDBOX"},
       "codex"},
      {{"GEMINI_CLI"}, {}, "gemini"},
  };
  for (const auto& r : more) {
    if (EnvEnabled(env, r.enabled) || EnvSet(env, r.set)) return r.slug;
  }
  // Only the exact raw "1" counts; "true" is not taken as grok.
  if (env.Get("GROK_AGENT") == "1") return "grok";
  static const std::vector<Rule> rest = {
      {{"PI_CODING_AGENT"}, {"PI_SESSION_ID"}, "pi"},
      {{"CRUSH"}, {}, "crush"},
      {{"GOOSE_TERMINAL"}, {}, "goose"},
      {{"OPENCODE"}, {}, "opencode"},
  };
  for (const auto& r : rest) {
    if (EnvEnabled(env, r.enabled) || EnvSet(env, r.set)) return r.slug;
  }
  if (EnvEnabled(env, {"CURSOR_AGENT"}) || env.Get("CURSOR_EXTENSION_HOST_ROLE") == "agent-exec") return "cursor";
  static const std::vector<Rule> last = {
      {{"ROO_ACTIVE", "ROO_CLI_RUNTIME"}, {}, "roo-code"},
      {{"CLINE_ACTIVE"}, {"CLINE_WRAPPER_PATH"}, "cline"},
      {{"AUGMENT_AGENT"}, {}, "augment-cli"},
      {{"ANTIGRAVITY_AGENT"}, {}, "antigravity"},
      {{}, {"TRAE_AI_SHELL_ID"}, "trae"},
      {{}, {"OZ_RUN_ID"}, "warp"},
  };
  for (const auto& r : last) {
    if (EnvEnabled(env, r.enabled) || EnvSet(env, r.set)) return r.slug;
  }
  // Reached only when no rule matched, so "unknown" never hides a more specific answer.
  return unknown ? "unknown" : "";
}

std::string DetectHost(const env::Env& env) {
  // Compared raw, so case and surrounding blanks matter.
  std::string entry = env.Get("CLAUDE_CODE_ENTRYPOINT");
  if (EnvSet(env, {"T3CODE_THREAD_ID"}) || entry == "t3-code") return "t3-code";
  if (normalisedVar(env, "OPENCLAW_SHELL") == "acp-client") return "openclaw";
  std::string aiAgent = normalisedVar(env, "AI_AGENT");
  // AgentSlug folds these values into "github-copilot"; the host is told apart by the unfolded
  // text.
  if (aiAgent == "github_copilot_app_agent") return "github-copilot-app";
  if (aiAgent == "github_copilot_vscode_agent" || EnvEnabled(env, {"COPILOT_AGENT"})) return "vscode";
  if (entry == "claude-desktop") return "claude-desktop";
  if (entry == "claude-code-github-action") return "github-actions";
  // The originator alone is not enough; one of the session variables must be set as well.
  if (env.Get("CODEX_INTERNAL_ORIGINATOR_OVERRIDE") == "Codex Desktop" &&
      EnvSet(env, {"CODEX_THREAD_ID", "CODEX_SESSION_ID", "CODEX_TOOL_CALL_ID"})) {
    return "codex-desktop";
  }
  if (EnvSet(env, {"OZ_RUN_ID"})) return "warp-oz";
  return "";
}

}  // namespace tarvix::aidetect
