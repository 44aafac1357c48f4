// YAML tasks as run input: a strict subset of a common task format, with
// every other key refused with a message that says what to do instead.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "base/errors/errors.h"
#include "cli/custom/ai/run/settings.h"

namespace tarvix::airun {

struct runTaskResources {
  std::string Accelerators;
  std::optional<bool> UseSpot;
  std::optional<bool> UsePreemptible;
  std::optional<bool> FollowsSpotPrice;
  std::optional<std::string> SpotPricingPolicyID;
};

struct runTask {
  std::string Name;
  std::string Workdir;
  runTaskResources Resources;
  std::map<std::string, std::string> Envs;
  std::string Setup;
  std::string Run;
  std::optional<int64_t> NumNodes;

  // Writes the pricing fields of the settings from the task and the flags.
  Error applyPricing(RunSettings& settings, const FlagGiven& given) const;
};

// True for a ".yaml" or ".yml" extension, in any letter case.
bool isRunTaskFile(std::string_view path);

// Reads, checks and resolves the task at path (as typed). The caller
// reports every error as an invalid argument.
Result<runTask> loadRunTask(const std::string& path);

// The task's environment after the --env values; a name set on both sides
// is refused.
Error mergeTaskEnv(const runTask& task, RunSettings& settings);

// The accelerators as the GPU selection, unless a hardware flag was given.
Error applyTaskAccelerators(const runTask& task, RunSettings& settings, const FlagGiven& given);

}  // namespace tarvix::airun
