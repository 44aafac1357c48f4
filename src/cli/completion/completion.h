// Shell-completion functions shared by the command packages: file names,
// profile names and regions.
#pragma once

#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "cli/command/command.h"

namespace tarvix::cli {

// Registers a completion for the flag that offers no candidates with the
// default directive, so the shell completes file names. A failure is a
// malformed tree and stops the program.
void RegisterFileAutocompletion(command::Command& cmd, const std::string& flagName);

// Where completion reads the profiles file: the configuration reader
// installs this once it is available in the process.
struct CompletionConfigSource {
  // The profile names of the configuration file.
  std::function<Result<std::vector<std::string>>(command::Command&)> listProfiles;
  // The endpoint of the profile the configuration names as current.
  std::function<Result<std::string>(command::Command&)> currentEndpoint;
};
void SetCompletionConfigSource(CompletionConfigSource source);

std::pair<std::vector<std::string>, int> ProfilesArgsFunction(command::Command& cmd, const command::Args& args,
                                                              const std::string& toComplete);
std::pair<std::vector<std::string>, int> RegionsArgsFunction(command::Command& cmd, const command::Args& args,
                                                             const std::string& toComplete);

struct EndpointRegion {
  std::string name;
  std::string description;
};
std::vector<EndpointRegion> RegionsForEndpoint(const std::string& endpoint);

// Domain suffixes that mark a test installation of the cloud (settings).
std::vector<std::string>& TestInstallationDomainSuffixes();

}  // namespace tarvix::cli
