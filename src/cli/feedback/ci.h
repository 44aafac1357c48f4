// Whether the CLI talks to a person: terminals on both ends and no CI
// service around. Invitations and other chatter are only for people.
#pragma once

#include "base/env/env.h"

namespace tarvix::feedback {

// Standard input is a terminal and, only then, standard output too.
bool IsInputOutputTerminal();

// True when one of CI, BUILDKITE, GITHUB_ACTIONS, GITLAB_CI, JENKINS_URL or
// TEAMCITY_VERSION (looked at in this order) is set to a value other than
// "", "0" or "false" (any letter case).
bool IsCIWithLookup(const env::Env& env);

}  // namespace tarvix::feedback
