// Which AI coding agent (and host application) runs the CLI, recognised from
// the environment variables the agents set.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/env/env.h"

namespace tarvix::aidetect {

// The agent's slug ("claude-code", "github-copilot", ...), or empty.
std::string Detect(const env::Env& env);
// The host application's slug ("vscode", "claude-desktop", ...), or empty.
std::string DetectHost(const env::Env& env);

// The slug a raw agent value names, or empty.
std::string AgentSlug(std::string_view raw);

bool IsFalsey(std::string_view normalised);
bool IsTruthy(std::string_view normalised);
// At least one of the variables holds a value that is not false-like.
bool EnvEnabled(const env::Env& env, const std::vector<std::string_view>& names);
// At least one of the variables holds a non-empty value.
bool EnvSet(const env::Env& env, const std::vector<std::string_view>& names);

}  // namespace tarvix::aidetect
