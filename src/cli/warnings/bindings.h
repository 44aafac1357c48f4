// The values that warning templates may read: the configuration in use, the
// command that ran and its changed global flags.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "base/liquid/value.h"

namespace tarvix::command {
class Command;
}  // namespace tarvix::command
namespace tarvix::cli {
struct Deps;
}  // namespace tarvix::cli

namespace tarvix::warnings {

// The profile fields that templates may read. Templates come from the
// services, so this is an allow-list: the private key (and anything else
// secret) has no place here; credential files appear by path only.
struct ProfileFields {
  std::string Name;
  std::string Endpoint;
  std::string TokenFile;
  std::string TokenEndpoint;
  std::string AuthType;
  std::string FederationEndpoint;
  std::string FederationID;
  std::string ServiceAccountID;
  std::string PublicKeyID;
  std::string PrivateKeyFilePath;
  std::string ServiceAccountCredentialsFilePath;
  std::string FederatedSubjectCredentialsFilePath;
  std::string ParentID;
  std::string TenantID;
  std::string ImpersonateServiceAccountID;
};

// What the bindings read of the CLI configuration held by the dependency
// bundle. The configuration's owner adapts its types to this view.
class ConfigView {
 public:
  virtual ~ConfigView() = default;
  // The path of the last load; empty before one.
  virtual std::string LoadedFrom() const = 0;
  // The SDK configuration reader's path; nothing when there is no reader or
  // it cannot tell.
  virtual std::optional<std::string> ReaderConfigPath() const = 0;
  // Every profile by name.
  virtual std::map<std::string, ProfileFields> Profiles() const = 0;
  // The selected profile; nothing when none is.
  virtual std::optional<ProfileFields> CurrentProfile() const = 0;
};

// Gives the view of a bundle's configuration, or null when the bundle holds
// none.
using ConfigViewProvider = std::function<std::shared_ptr<const ConfigView>(const cli::Deps&)>;

// Installed once at start-up by whoever puts the configuration into the
// bundle; without one, the bindings name only the --config path.
void SetConfigViewProvider(ConfigViewProvider provider);

// The name the program was started under (its first command-line argument);
// set once by the entry point.
void SetExecutable(std::string name);

// CLI.Config.{Path,Profiles}, CLI.Profile, CLI.Command, CLI.Executable,
// CLI.ChangedGlobalFlags and CLI.Public for cmd, from the bundle in its
// context (through the provider) or else the --config flag value.
liquid::Value buildBindings(command::Command& cmd);

// The same with everything from outside the command given: config is null
// when no bundle with a configuration is at hand, and configFlag is then the
// path named.
liquid::Value bindingsFor(command::Command& cmd, const ConfigView* config, const std::string& executable,
                          const std::string& configFlag);

// The template form of one profile.
liquid::Value profileValue(const ProfileFields& profile);

}  // namespace tarvix::warnings
