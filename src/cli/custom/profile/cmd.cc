/*
 * Builds the `profile` command group and runs the subcommands that need nothing but the
 * configuration; create and update come from the generator in create.h. Each handler gets the
 * configuration through load() and hands its errors back to the caller. Those that write first put
 * their argument into the global profile flag, then lock the profiles file, and only then load,
 * change and save, so that two runs taking this lock can't overwrite each other's changes.
 */
#include "cli/custom/profile/cmd.h"

#include <algorithm>

#include "base/text/quote.h"
#include "cli/completion/completion.h"
#include "cli/config/config.h"
#include "cli/custom/profile/create.h"
#include "cli/errors/kinds.h"
#include "cli/globalflags/globalflags.h"
#include "cli/logs/logfile.h"
#include "cli/output/printer/printer.h"
#include "cli/usage/annotations.h"
#include "sdk/config/reader/reader.h"

namespace tarvix::cli::profile {
namespace {

using command::Args;
using command::Command;
using command::CommandPtr;

// Loads the configuration that every command here works on; a missing
// file or an unknown profile ends the command.
Result<std::shared_ptr<Config>> load(Command& cmd) {
  auto [cfg, err] = LoadConfig(cmd.GetContext(), false, CreateDefaultLogger());
  if (err) return err;
  // Goes to stderr, so stdout holds just the answer, such as a name that a script reads. A failed
  // write is ignored.
  if (GlobalFlags().Debug) (void)cmd.ErrOrStderr()->Write("config loaded from " + cfg->GetLoadedFrom() + "\n");
  return cfg;
}

// activate and delete name their profile twice at most: as the argument
// and, the same, with --profile. The name then selects it at the load.
Error takeProfileArgument(const std::string& name, const char* command) {
  // A reference, so the assignment below changes the global flag for the rest of the process. With
  // --profile a, activating a passes and activating b is refused before the file is locked.
  std::string& flag = GlobalFlags().Profile;
  if (!flag.empty() && flag != name) {
    return clierrors::NewInvalidArgumentError(
        errors::New(std::string("can not use --profile flag in conjunction with 'profile ") + command + "' command"));
  }
  flag = name;
  return Error();
}

// Covers what the simple subcommands share; completion of arguments is set by the caller on the
// returned command.
CommandPtr newCommand(const char* use, const char* shortDesc, const char* longDesc, command::PositionalArgs args,
                      command::RunEFunc run) {
  auto cmd = Command::New();
  cmd->use = use;
  cmd->shortDesc = shortDesc;
  cmd->longDesc = longDesc;
  cmd->args = std::move(args);
  cmd->runE = std::move(run);
  return cmd;
}

// Prints the default written in the file, whatever --profile says; runCurrent prints the name the
// load selected.
Error runActive(Command& cmd, const Args&) {
  auto cfg = load(cmd);
  if (!cfg.ok()) return cfg.error();
  auto profile = (*cfg)->GetDefaultProfile();
  if (!profile.ok()) return profile.error();
  return output::Println(cmd, (*profile)->Name);
}

Error runCurrent(Command& cmd, const Args&) {
  auto cfg = load(cmd);
  if (!cfg.ok()) return cfg.error();
  return output::Println(cmd, (*cfg)->GetSDKConfig()->CurrentProfileName());
}

Error runActivate(Command& cmd, const Args& args) {
  TARVIX_RETURN_IF_ERROR(takeProfileArgument(args[0], "activate"));
  // The lock object lives until the function returns, so it spans the load, the change and Save.
  // Loading before this line would let another run's save be overwritten with older data.
  auto lock = LockProfilesFile();
  if (!lock.ok()) return lock.error();
  auto cfg = load(cmd);
  if (!cfg.ok()) return cfg.error();
  // Save comes last, so a refusal here returns before it.
  TARVIX_RETURN_IF_ERROR((*cfg)->SetDefaultProfile(args[0]));
  TARVIX_RETURN_IF_ERROR((*cfg)->Save());
  output::Printf(cmd, "profile {} activated\n", text::Quote(args[0]));
  return Error();
}

// Keeps the order of runActivate: flag, lock, load, change, save.
Error runDelete(Command& cmd, const Args& args) {
  TARVIX_RETURN_IF_ERROR(takeProfileArgument(args[0], "delete"));
  auto lock = LockProfilesFile();
  if (!lock.ok()) return lock.error();
  auto cfg = load(cmd);
  if (!cfg.ok()) return cfg.error();
  TARVIX_RETURN_IF_ERROR((*cfg)->DeleteProfile(args[0]));
  TARVIX_RETURN_IF_ERROR((*cfg)->Save());
  output::Printf(cmd, "profile {} deleted\n", text::Quote(args[0]));
  return Error();
}

// Takes no lock, as it only reads.
Error runList(Command& cmd, const Args&) {
  auto cfg = load(cmd);
  if (!cfg.ok()) return cfg.error();
  const std::string& flag = GlobalFlags().Profile;
  if (!flag.empty()) {
    // Only the error matters: without this check a mistyped --profile would give a list in which
    // no line is marked active.
    auto named = (*cfg)->GetProfile(flag);
    if (!named.ok()) return named.error();
  }
  for (const auto& line : listLines(**cfg, flag)) TARVIX_RETURN_IF_ERROR(output::Println(cmd, line));
  return Error();
}

}  // namespace

std::vector<std::string> listLines(const Config& cfg, const std::string& profileFlag) {
  std::vector<std::string> lines;
  for (const auto& [name, _] : cfg.Profiles()) {
    // Tested first, so a profile that is both the default and named by the flag gets the default
    // mark alone.
    if (name == cfg.Default) {
      lines.push_back(name + " [default]");
    } else if (!profileFlag.empty() && name == profileFlag) {
      lines.push_back(name + " [active]");
    } else {
      lines.push_back(name);
    }
  }
  // The marks are part of what is sorted. A blank sorts before letters, digits and "-", so "dev
  // [default]" still comes before "dev-2".
  std::sort(lines.begin(), lines.end());
  return lines;
}

// Each call builds a new tree of commands, which the caller adds to its own.
CommandPtr NewProfileCommand() {
  auto group = Command::New();
  group->use = "profile";
  group->shortDesc =
      "CLI profiles: create, list, update, and activate named profiles with credentials, endpoint, and default "
      "project.";
  group->args = command::NoArgs();
  // The group does nothing by itself: called bare it prints its help, and NoArgs refuses a word
  // that is no subcommand.
  group->annotations[usage::kHelpOnly] = "true";
  group->runE = [](Command& self, const Args&) { return self.Help(); };

  group->AddCommand(newCommand("active", "Print active profile name, set in the config.",
                               "Print active profile name, set in the config, regardless of CLI flags and environment "
                               "variables. It can be set by 'profile activate' command.",
                               command::NoArgs(), runActive));
  auto activate =
      newCommand("activate <profile>", "Activate the specified profile", "", command::ExactArgs(1), runActivate);
  // Set here and on delete, whose argument must be a profile that exists already.
  activate->validArgsFunction = ProfilesArgsFunction;
  group->AddCommand(activate);
  group->AddCommand(newCommand("current", "Print current profile name.",
                               "Print current profile name, selected by CLI. It can be either the active profile from "
                               "the config or the profile from --profile flag, or from the environment variable "
                               "TARVIX_PROFILE.",
                               command::NoArgs(), runCurrent));
  // One generator serves both; the last argument tells an update from a creation.
  group->AddCommand(GenerateCreateOrUpdateCommand("create [profile]", "Create a new profile", false));
  group->AddCommand(GenerateCreateOrUpdateCommand("update [profile]", "Update a profile", true));
  group->AddCommand(newCommand("list", "List profiles", "", command::NoArgs(), runList));
  auto remove = newCommand("delete <profile>", "Delete the specified profile", "", command::ExactArgs(1), runDelete);
  remove->validArgsFunction = ProfilesArgsFunction;
  group->AddCommand(remove);
  return group;
}

}  // namespace tarvix::cli::profile
