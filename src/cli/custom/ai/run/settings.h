// The job settings that the run command's input readers (batch header, run
// configuration, task file) read and change. The command copies them from
// its create settings before the readers run and back afterwards, so the
// readers stay testable without a command line or a service.
#pragma once

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tarvix::airun {

struct RunSettings {
  std::string Name;
  std::chrono::nanoseconds Timeout{0};
  // The --gpu selector "MODEL:COUNT" and the --cpu selector "FAMILY:VCPUS".
  std::string GPU;
  std::string CPU;
  std::string Platform;
  std::string Preset;
  std::string Image;
  std::string DiskSizeString;
  std::string ParentID;
  std::string SubnetID;
  std::vector<std::string> EnvStrings;
  std::vector<std::string> EnvSecretStrings;
  std::vector<std::string> VolumeStrings;
  bool Preemptible = false;
  bool OnDemand = false;
  bool FollowsSpotPrice = false;
  std::string SpotPricingPolicyID;
};

// Whether the user gave a flag (by its long name) on the command line; a
// flag left at its default is not given.
using FlagGiven = std::function<bool(std::string_view)>;

}  // namespace tarvix::airun
