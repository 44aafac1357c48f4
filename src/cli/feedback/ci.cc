/*
 * Answers from the standard streams and from known CI variables whether a person is likely at the
 * terminal.
 */
#include "cli/feedback/ci.h"

#include <unistd.h>

#include "base/term/terminal.h"
#include "base/text/strings.h"

namespace tarvix::feedback {

bool IsInputOutputTerminal() { return term::IsTerminal(STDIN_FILENO) && term::IsTerminal(STDOUT_FILENO); }

bool IsCIWithLookup(const env::Env& env) {
  static const char* const kVars[] = {"CI", "BUILDKITE", "GITHUB_ACTIONS", "GITLAB_CI", "JENKINS_URL",
                                      "TEAMCITY_VERSION"};
  for (const char* name : kVars) {
    auto value = env.Lookup(name);
    // A switched-off variable does not settle the answer: with CI=false and JENKINS_URL set, the
    // loop goes on and returns true.
    if (!value || value->empty() || *value == "0") continue;
    if (text::ToLower(*value) == "false") continue;
    return true;
  }
  return false;
}

}  // namespace tarvix::feedback
