#include "cli/custom/config/cmd.h"

#include <nlohmann/json.hpp>

#include "cli/config/config.h"
#include "cli/globalflags/globalflags.h"
#include "cli/logs/logfile.h"
#include "cli/output/printer/printer.h"
#include "cli/usage/annotations.h"
#include "sdk/config/config.h"

namespace tarvix::cli::configcmd {
namespace {

using command::Args;
using command::Command;
using command::CommandPtr;

constexpr const char* kHidden = "**HIDDEN**";

// The configuration and the current profile of this invocation.
Result<std::pair<std::shared_ptr<Config>, std::shared_ptr<config::Profile>>> loadCurrent(Command& cmd) {
  auto [cfg, err] = LoadConfig(cmd.GetContext(), false, CreateDefaultLogger());
  if (err) return err;
  if (GlobalFlags().Debug) (void)cmd.ErrOrStderr()->Write("config loaded from " + cfg->GetLoadedFrom() + "\n");
  auto profile = cfg->GetCurrentProfile();
  if (!profile.ok()) return profile.error();
  return std::make_pair(cfg, *profile);
}

Error setField(Command& cmd, const std::string& key, const std::string& value) {
  // Held from the read to the write: a change saved in between by another
  // run would otherwise be lost.
  auto lock = LockProfilesFile();
  if (!lock.ok()) return lock.error();
  auto loaded = loadCurrent(cmd);
  if (!loaded.ok()) return loaded.error();
  auto& [cfg, profile] = *loaded;
  TARVIX_RETURN_IF_ERROR(SetProfileField(*profile, key, value));
  return cfg->Save();
}

// get, set and unset complete the keys and list the described ones as
// their arguments in help.
CommandPtr propertyCommand(const char* use, const char* shortDesc, int args, command::RunEFunc run) {
  auto cmd = Command::New();
  cmd->use = use;
  cmd->shortDesc = shortDesc;
  cmd->args = command::ExactArgs(args);
  cmd->validArgs = GetProfileFieldsList();
  // Only the help of these commands reads the list: every other run would
  // pay for the JSON.
  usage::DeferAnnotation(*cmd, usage::kPositionalArgs, [] {
    static const std::string text = positionalArgsAnnotation();
    return text;
  });
  cmd->runE = std::move(run);
  return cmd;
}

}  // namespace

Result<std::string> listText(const config::Profile& profile) {
  config::Profile shown = profile;
  if (!shown.PrivateKey.empty()) shown.PrivateKey = kHidden;
  return config::MarshalProfile(shown);
}

std::string positionalArgsAnnotation() {
  nlohmann::ordered_json list = nlohmann::ordered_json::array();
  for (const auto& [key, description] : GetProfileFieldsSeq()) list.push_back({{"name", key}, {"usage", description}});
  return list.dump();
}

CommandPtr NewConfigCommand() {
  auto group = Command::New();
  group->use = "config";
  group->shortDesc =
      "CLI settings: read and change configuration properties of the active profile. Set the default project "
      "(parent-id), tenant, and endpoint.";
  group->args = command::NoArgs();
  group->annotations[usage::kHelpOnly] = "true";
  group->runE = [](Command& self, const Args&) { return self.Help(); };

  auto list = Command::New();
  list->use = "list";
  list->shortDesc = "List configuration values";
  list->args = command::NoArgs();
  list->runE = [](Command& self, const Args&) -> Error {
    auto loaded = loadCurrent(self);
    if (!loaded.ok()) return loaded.error();
    auto text = listText(*loaded->second);
    if (!text.ok()) return text.error();
    return output::Println(self, *text);
  };
  group->AddCommand(list);

  group->AddCommand(propertyCommand("get <property>", "Get value for the specified configuration property", 1,
                                    [](Command& self, const Args& args) -> Error {
                                      auto loaded = loadCurrent(self);
                                      if (!loaded.ok()) return loaded.error();
                                      auto value = GetProfileField(*loaded->second, args[0]);
                                      if (!value.ok()) return value.error();
                                      return output::Println(self, *value);
                                    }));
  auto set = propertyCommand("set <property> <value>", "Set value for the specified configuration property", 2,
                             [](Command& self, const Args& args) { return setField(self, args[0], args[1]); });
  // The private key's value is held and never quoted, and so is one given
  // to a property that is none: a mistyped one ("privat-key") may be given
  // the key. An ID, an endpoint or a setting is shown back.
  set->secretArg = [](const Args& before) { return before.size() == 1 && ProfileValueIsSecret(before[0]); };
  group->AddCommand(std::move(set));
  group->AddCommand(propertyCommand("unset <property>", "Unset value for the specified configuration property", 1,
                                    [](Command& self, const Args& args) { return setField(self, args[0], ""); }));
  return group;
}

}  // namespace tarvix::cli::configcmd
