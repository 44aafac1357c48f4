/*
 * Lets other code adjust a command tree as its groups are built. Hooks are collected in TreeHooks
 * by service, or by area and version, and run later on the matching group, where a ServiceGroup
 * finds, removes and adds commands and Wrap changes one command. A hook has to be registered
 * before its group's hooks run, since nothing replays it afterwards.
 */
#include "cli/api/engine/handles.h"

#include <cstdlib>

#include "base/io/io.h"

namespace tarvix::engine {

using command::Command;
using command::CommandPtr;

[[noreturn]] void Fatal(const std::string& message) {
  (void)io::Stderr()->Write(message + "\n");
  std::abort();
}

namespace {

// Commands taken out of their groups stay built for the whole process, like
// the tree they came from.
std::vector<std::pair<const Command*, CommandPtr>>& removedCommands() {
  // Never freed, so no destructor runs at exit. Entries are keyed by the group's address.
  static auto* removed = new std::vector<std::pair<const Command*, CommandPtr>>;
  return *removed;
}

}  // namespace

ServiceGroup::ServiceGroup(std::string service, Command& group, std::vector<std::pair<std::string, CommandPtr>> methods)
    : service_(std::move(service)), group_(group), methods_(std::move(methods)) {}

CommandPtr ServiceGroup::Method(std::string_view method) const {
  for (const auto& [name, cmd] : methods_) {
    if (name == method) return cmd;
  }
  return nullptr;
}

CommandPtr ServiceGroup::Remove(std::string_view method) {
  CommandPtr cmd = Method(method);
  // Refuses a command that sits under another parent. methods_ is not changed, so Method still
  // finds a removed command.
  if (!cmd || cmd->Parent() != &group_) return nullptr;
  group_.RemoveCommand(cmd.get());
  removedCommands().emplace_back(&group_, cmd);
  return cmd;
}

std::vector<CommandPtr> RemovedMethods(const Command& group) {
  std::vector<CommandPtr> out;
  for (const auto& [from, cmd] : removedCommands()) {
    if (from == &group) out.push_back(cmd);
  }
  return out;
}

// The added command does not enter methods_, so Method will not find it.
void ServiceGroup::Add(CommandPtr cmd) { group_.AddCommand(std::move(cmd)); }

void Wrap(Command& cmd, Wrapping wrapping) {
  if (!wrapping.usages.empty()) {
    // The flags are looked up when the callback runs, not in Wrap, so a wrong name ends the
    // process only then.
    cmd.AfterInit([usages = std::move(wrapping.usages)](Command& self) {
      for (const auto& [name, usage] : usages) {
        command::FlagPtr flag = self.Flags().Lookup(name);
        if (!flag) Fatal("wrapped command " + self.CommandPath() + " has no flag --" + name);
        flag->usage = usage;
      }
    });
  }
  if (wrapping.run) {
    // Taken before runE is replaced, or the front function would call itself. Wrapping with A and
    // then B runs B first, with A as its next.
    command::RunEFunc next = cmd.runE;
    if (!next && cmd.run) {
      next = [run = cmd.run](Command& self, const command::Args& args) {
        run(self, args);
        return Error();
      };
    }
    if (!next) Fatal("wrapped command " + cmd.CommandPath() + " has no run function");
    // Cleared so that the wrapped runE is the only run function left.
    cmd.run = nullptr;
    cmd.runE = [front = std::move(wrapping.run), next = std::move(next)](Command& self, const command::Args& args) {
      return front(self, args, next);
    };
  }
}

void TreeHooks::OnServiceGroup(std::string service, ServiceHook hook) {
  services_[std::move(service)].push_back(std::move(hook));
}

void TreeHooks::OnVersionGroup(std::string area, std::string version, VersionHook hook) {
  versions_[{std::move(area), std::move(version)}].push_back(std::move(hook));
}

bool TreeHooks::HasServiceHooks(std::string_view service) const { return services_.find(service) != services_.end(); }

void TreeHooks::RunServiceHooks(ServiceGroup& group) const {
  // find, unlike operator[], adds no empty entry. Hooks run in the order they were registered.
  auto it = services_.find(group.Service());
  if (it == services_.end()) return;
  for (const auto& hook : it->second) hook(group);
}

void TreeHooks::RunVersionHooks(const std::string& area, const std::string& version, Command& group) const {
  auto it = versions_.find({area, version});
  if (it == versions_.end()) return;
  for (const auto& hook : it->second) hook(group);
}

// Built on the first call, so static initialisers in other files can already register hooks.
TreeHooks& ProgramHooks() {
  static auto* hooks = new TreeHooks;
  return *hooks;
}

}  // namespace tarvix::engine
