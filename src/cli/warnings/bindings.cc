/*
 * Turns a command and the configuration in use into the nested CLI map that warning templates
 * read. SetConfigViewProvider and SetExecutable fill two process-wide values; buildBindings reads
 * them together with the command's context and the global flags, and hands the results to
 * bindingsFor. profileValue lists the profile fields one by one, so a new field stays invisible to
 * templates until it is added there.
 */
#include "cli/warnings/bindings.h"

#include "cli/command/command.h"
#include "cli/core/deps.h"
#include "cli/globalflags/globalflags.h"

namespace tarvix::warnings {
namespace {

// Set at start-up on the main thread, before any command runs; read after.
ConfigViewProvider& provider() {
  static ConfigViewProvider p;
  return p;
}

std::string& executable() {
  static std::string name;
  return name;
}

std::string changedGlobalFlags(command::Command& cmd) {
  std::string out;
  for (const command::FlagPtr& f : cmd.InheritedFlags().Sorted()) {
    if (!f->changed) continue;
    if (!out.empty()) out += ' ';
    // The long name is written even when the user typed the short one: -c /x.yaml gives
    // --config=/x.yaml.
    out += "--" + f->name + "=" + (f->value ? f->value->String() : std::string());
  }
  return out;
}

}  // namespace

void SetConfigViewProvider(ConfigViewProvider p) { provider() = std::move(p); }

void SetExecutable(std::string name) { executable() = std::move(name); }

liquid::Value profileValue(const ProfileFields& p) {
  return liquid::Value::Map{
      {"Name", p.Name},
      {"Endpoint", p.Endpoint},
      {"TokenFile", p.TokenFile},
      {"TokenEndpoint", p.TokenEndpoint},
      {"AuthType", p.AuthType},
      {"FederationEndpoint", p.FederationEndpoint},
      {"FederationID", p.FederationID},
      {"ServiceAccountID", p.ServiceAccountID},
      {"PublicKeyID", p.PublicKeyID},
      {"PrivateKeyFilePath", p.PrivateKeyFilePath},
      {"ServiceAccountCredentialsFilePath", p.ServiceAccountCredentialsFilePath},
      {"FederatedSubjectCredentialsFilePath", p.FederatedSubjectCredentialsFilePath},
      {"ParentID", p.ParentID},
      {"TenantID", p.TenantID},
      {"ImpersonateServiceAccountID", p.ImpersonateServiceAccountID},
  };
}

liquid::Value bindingsFor(command::Command& cmd, const ConfigView* config, const std::string& executableName,
                          const std::string& configFlag) {
  liquid::Value::Map configMap;
  liquid::Value::Map cli;
  if (config != nullptr) {
    std::string path = config->LoadedFrom();
    // An empty load path means nothing was loaded yet, so the reader's path stands in. If that is
    // missing too, Path is an empty text; configFlag is not used here.
    if (path.empty()) path = config->ReaderConfigPath().value_or("");
    configMap["Path"] = path;
    liquid::Value::Map profiles;
    for (const auto& [name, profile] : config->Profiles()) profiles[name] = profileValue(profile);
    configMap["Profiles"] = std::move(profiles);
    // Without a selected profile the key is left out, so a template's test of CLI.Profile is
    // false.
    if (auto current = config->CurrentProfile()) cli["Profile"] = profileValue(*current);
  } else {
    configMap["Path"] = configFlag;
  }
  cli["Config"] = std::move(configMap);
  cli["Command"] = cmd.CommandPath();
  cli["Executable"] = executableName;
  cli["ChangedGlobalFlags"] = changedGlobalFlags(cmd);
  cli["Public"] = true;
  return liquid::Value::Map{{"CLI", std::move(cli)}};
}

liquid::Value buildBindings(command::Command& cmd) {
  std::shared_ptr<const ConfigView> view;
  auto deps = cli::GetDepsFromContext(cmd.GetContext());
  // The provider is tested first because calling an empty std::function throws. The shared pointer
  // in view keeps the configuration alive while bindingsFor reads it through a plain pointer.
  if (deps.ok() && provider()) view = provider()(**deps);
  return bindingsFor(cmd, view.get(), executable(), cli::GlobalFlags().ConfigPath);
}

}  // namespace tarvix::warnings
