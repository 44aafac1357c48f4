// Plug-in points of the command families. The engine builds every method
// command the same way and asks the family of the method (by the family
// rule of schema_info.h) for its extra flags and its run function; the
// service-level commands (the operation group, edit) come from factories
// registered per kind. Registration happens once at start-up, before the
// generated tree is built (RegisterFamily replaces the engine's own plug-in
// of that family).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "cli/command/command.h"
#include "cli/api/engine/command_state.h"

namespace tarvix::schemadocs {
struct ServiceShape;
}  // namespace tarvix::schemadocs

namespace tarvix::engine {

struct FamilyPlugin {
  // Defines the family's extra flags on the command's own flag set; they
  // come before the proto flags. May be unset (no extra flags).
  std::function<void(command::Command& cmd, CommandState& state)> addFlags;
  // Flags that come after the proto flags (the preflight flags). May be
  // unset.
  std::function<void(command::Command& cmd, CommandState& state)> addTrailingFlags;
  // The run function of one command, bound to its state.
  std::function<command::RunEFunc(std::shared_ptr<CommandState> state)> makeRun;
};

void RegisterFamily(Family family, FamilyPlugin plugin);
// The registered plug-in, else the engine's own (read, list, operation and
// update).
const FamilyPlugin& PluginFor(Family family);

// What a service-level factory gets: the service's shape (its descriptor is
// built only when a command needs it), its table, and the
// method commands already built for it (name → command; their states are
// built on first use through Command::EnsureInit and StateOf).
struct ServiceContext {
  const schemadocs::ServiceShape* service = nullptr;
  std::shared_ptr<const struct ServiceTable> table;
  std::vector<std::pair<std::string, command::CommandPtr>> methods;  // schema order
};

enum class ServiceExtra {
  kOperationGroup,  // "operation" with get, list, wait (services whose methods return operations)
  kEdit,            // "edit" and "edit-by-name" (services with Get and Update)
};

// A factory returns the commands to attach, in attach order; none when the
// service does not qualify.
using ServiceExtraFactory = std::function<std::vector<command::CommandPtr>(const ServiceContext& ctx)>;
void RegisterServiceExtra(ServiceExtra kind, ServiceExtraFactory factory);
// The registered factory, else the standard one (the operation group; edit
// and edit-by-name).
const ServiceExtraFactory* ServiceExtraFor(ServiceExtra kind);

// The state of a generated method command (built now if still pending);
// null for other commands.
std::shared_ptr<CommandState> StateOf(command::Command& cmd);

}  // namespace tarvix::engine
