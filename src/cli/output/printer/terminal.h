// Environment probes behind output decisions: terminals and CI services.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/io/io.h"

namespace tarvix::output {

// True only for a writer that is an operating-system file on a terminal;
// buffers and wrappers of any kind give false.
bool IsTerminal(const io::Writer& writer);

// Standard input and standard output are both terminals.
bool IsInputOutputTerminal();

// Reads an environment variable: its value, or nothing when it is unset.
using LookupEnv = std::function<std::optional<std::string>(std::string_view name)>;

// True when one of CI, BUILDKITE, GITHUB_ACTIONS, GITLAB_CI, JENKINS_URL,
// TEAMCITY_VERSION (looked up in this order) is set to a value other than
// "", "0" or "false" in any letter case.
bool IsCIWithLookup(const LookupEnv& lookup);

}  // namespace tarvix::output
