// Handles on the generated command tree for hand-written commands: find the
// command of an API method, take it out of its group, add hand-written
// commands beside the generated ones and wrap a generated command.
//
// Hand-written packages register what they do to a group as a hook, before
// the tree is built. The engine runs the hooks of a service group right
// after it has built the group's commands, and those of a version group
// right after its service groups are attached: whether a group is built at
// start-up or when a run first enters it, its hooks have run before the tree
// passes see it (aliases, the lifting of v1's children, the duplicate
// check), so hand-written commands take part in them like generated ones.
// A hook changes its own group only.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "base/errors/errors.h"
#include "cli/command/command.h"

namespace tarvix::engine {

// Stops the program: a service table or the schema it was built with is
// wrong, and no command could run correctly.
[[noreturn]] void Fatal(const std::string& message);

// One service group while its hooks run.
class ServiceGroup {
 public:
  ServiceGroup(std::string service, command::Command& group,
               std::vector<std::pair<std::string, command::CommandPtr>> methods);

  // The service's full name, "tarvix.ai.v1.JobService".
  const std::string& Service() const { return service_; }
  command::Command& Group() const { return group_; }

  // The generated command of a method ("Get"), also after Remove; null when
  // the method has no command (its table skips it).
  command::CommandPtr Method(std::string_view method) const;

  // Takes the method's command out of the group: it stays built, and
  // Method() still finds it, but no command line reaches it any more.
  // Returns it; null when the method has no command in the group.
  command::CommandPtr Remove(std::string_view method);

  // Adds a hand-written command to the group.
  void Add(command::CommandPtr cmd);

 private:
  std::string service_;
  command::Command& group_;
  std::vector<std::pair<std::string, command::CommandPtr>> methods_;
};

// How a generated command is wrapped.
struct Wrapping {
  // New usage texts of the command's flags, by flag name. A name the
  // command does not have stops start-up (a malformed tree).
  std::map<std::string, std::string> usages;
  // Runs in place of the command's run function; next is that function, to
  // fall through to. Unset: the run function stays.
  std::function<Error(command::Command& cmd, const command::Args& args, const command::RunEFunc& next)> run;
};

// Wraps cmd. A generated command makes its flags when first needed; the new
// usages apply then. A command that cannot run stops start-up.
void Wrap(command::Command& cmd, Wrapping wrapping);

// The method commands Remove took out of the group, in order: what
// hand-written commands replace.
std::vector<command::CommandPtr> RemovedMethods(const command::Command& group);

using ServiceHook = std::function<void(ServiceGroup& group)>;
using VersionHook = std::function<void(command::Command& version)>;

// The hooks that the engine runs on the groups it builds.
class TreeHooks {
 public:
  // hook runs on every group of the service (a full name) built from now on,
  // after the hooks registered for it before.
  void OnServiceGroup(std::string service, ServiceHook hook);
  // hook runs on the version group ("v1") of an area ("ai", or a sub-area
  // path "msp postgresql") once the area's service groups of that version
  // are attached to it.
  void OnVersionGroup(std::string area, std::string version, VersionHook hook);

  // Run by the engine. A service with hooks has its group built whole with
  // its area: a hook may change the group itself, which the group's parent
  // shows before the group is entered.
  bool HasServiceHooks(std::string_view service) const;
  void RunServiceHooks(ServiceGroup& group) const;
  void RunVersionHooks(const std::string& area, const std::string& version, command::Command& group) const;

 private:
  std::map<std::string, std::vector<ServiceHook>, std::less<>> services_;
  std::map<std::pair<std::string, std::string>, std::vector<VersionHook>> versions_;
};

// The hooks of the program's own tree. Hand-written packages register theirs
// once per process, before the entry point builds the tree.
TreeHooks& ProgramHooks();

}  // namespace tarvix::engine
