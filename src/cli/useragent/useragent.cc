/*
 * Builds the user agent string and checks the optional prefix from the environment. UserAgent
 * gathers the process state and hands it to UserAgentWith, which takes environment, terminal state
 * and version as arguments, so tests can supply their own. The text comes back beside any error
 * and is filled in either way.
 */
#include "cli/useragent/useragent.h"

#include <re2/re2.h>
#include <unistd.h>

#include "base/term/terminal.h"
#include "base/text/strings.h"
#include "cli/aidetect/aidetect.h"
#include "cli/errors/kinds.h"
#include "cli/version/version.h"

namespace tarvix::cli {

namespace {

constexpr size_t kMaxPrefixBytes = 1024;

// Products are lowercase, while comments in parentheses also admit capitals and underscores, and a
// comment cannot come first. "a/1 b (k; k2/v2)" matches, "MyApp/1.0" does not.
const RE2& prefixPattern() {
  static const RE2 re(
      "^[a-z0-9.-]+(?:/[a-z0-9.-]+)?(?: +(?:[a-z0-9.-]+(?:/[a-z0-9.-]+)?|\\([A-Za-z0-9._-]+(?:/[A-Za-z0-9._-]+)?"
      "(?:; *[A-Za-z0-9._-]+(?:/[A-Za-z0-9._-]+)?)*\\)))*$");
  return re;
}

}  // namespace

Error ValidateUserAgentPrefix(const std::string& prefix) {
  if (prefix.size() > kMaxPrefixBytes) {
    return errors::New(std::string(kUserAgentPrefixEnv) + " must not exceed " + std::to_string(kMaxPrefixBytes) +
                       " bytes");
  }
  // Empty means that no prefix was asked for. The pattern needs at least one product and would
  // reject it.
  if (prefix.empty()) return Error();
  if (!RE2::FullMatch(prefix, prefixPattern())) {
    return errors::New(std::string(kUserAgentPrefixEnv) +
                       " must contain lowercase products, optional /versions, and optional (key; key/value) comments");
  }
  return Error();
}

std::pair<std::string, Error> UserAgentWith(const env::Env& env, bool tty, const Result<std::string>& version) {
  std::string ua = "tarvix-cli/" + (version.ok() ? *version : std::string("unknown"));
  std::vector<std::string> items;
  if (std::string agent = aidetect::Detect(env); !agent.empty()) items.push_back("agent/" + agent);
  if (std::string host = aidetect::DetectHost(env); !host.empty()) items.push_back("agent-host/" + host);
  items.push_back(tty ? "tty" : "notty");
  ua += " (" + text::Join(items, "; ") + ")";

  std::string prefix = env.Get(kUserAgentPrefixEnv);
  // Checked before the version, so a bad prefix hides a version error.
  if (Error err = ValidateUserAgentPrefix(prefix)) return {ua, clierrors::NewBadInputError(err)};
  if (!prefix.empty()) ua = prefix + " " + ua;
  if (!version.ok()) return {ua, errors::Wrap(version.error(), "get cli short version error")};
  return {ua, Error()};
}

std::pair<std::string, Error> UserAgent() {
  // Redirecting either stream is enough for "notty".
  bool tty = term::IsTerminal(STDIN_FILENO) && term::IsTerminal(STDOUT_FILENO);
  return UserAgentWith(*env::ProcessEnv(), tty, Version(false));
}

}  // namespace tarvix::cli
