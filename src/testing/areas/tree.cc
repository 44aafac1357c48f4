#include "testing/areas/tree.h"

#include <google/protobuf/descriptor.h>

#include <functional>

#include "cli/aliasing/aliasing.h"
#include "cli/app/app.h"
#include "cli/api/engine/command_state.h"
#include "cli/api/engine/families.h"
#include "cli/api/engine/handles.h"
#include "cli/api/engine/register.h"
#include "cli/api/engine/service_table.h"
#include "cli/usage/schema_dispatch.h"

namespace tarvix::areas {
namespace {

bool IsServiceGroup(const command::Command& cmd) {
  auto it = cmd.annotations.find(engine::kServiceCommandAnnotation);
  return it != cmd.annotations.end() && it->second == "true";
}

void CollectExtras(command::Command& cmd, std::vector<command::Command*>& out) {
  for (const auto& child : cmd.Commands()) {
    if (aliasing::IsAlias(*child)) continue;
    child->EnsureInit();
    if (!usage::IsHelpOnly(*child)) out.push_back(child.get());
    CollectExtras(*child, out);
  }
}

// Whether a group that is no service group holds method commands: those of
// a service whose table dissolves its group into the version group.
bool HoldsMethodCommands(command::Command& group) {
  for (const auto& child : group.Commands()) {
    if (!aliasing::IsAlias(*child) && !IsServiceGroup(*child) && engine::StateOf(*child)) return true;
  }
  return false;
}

ServiceCommands Group(command::Command& group) {
  ServiceCommands out;
  out.group = &group;
  for (const auto& child : group.Commands()) {
    // Another service's group beside a dissolved service's commands is a
    // service of its own.
    if (aliasing::IsAlias(*child) || IsServiceGroup(*child)) continue;
    std::shared_ptr<engine::CommandState> state = engine::StateOf(*child);
    if (!state) {
      child->EnsureInit();
      if (!usage::IsHelpOnly(*child)) out.extras.push_back(child.get());
      CollectExtras(*child, out.extras);
      continue;
    }
    out.methods.push_back({state->method, child.get()});
    if (out.table == nullptr) {
      out.table = state->service;
      out.service = state->method->service()->full_name();
    }
  }
  for (const auto& removed : engine::RemovedMethods(group)) {
    if (std::shared_ptr<engine::CommandState> state = engine::StateOf(*removed)) {
      out.replaced.push_back({state->method, removed.get()});
    }
  }
  return out;
}

}  // namespace

command::Command* ServiceCommands::CommandOf(const std::string& methodName) const {
  for (const auto& m : methods) {
    if (m.method->name() == methodName) return m.command;
  }
  return nullptr;
}

const ServiceCommands* GeneratedTree::Find(const std::string& service) const {
  for (const auto& s : services) {
    if (s.service == service) return &s;
  }
  return nullptr;
}

const GeneratedTree& TheGeneratedTree() {
  // Built once, whole (every area and service group built before the tree
  // passes): like the program, which keeps its tree for the life of the
  // process.
  static const GeneratedTree* tree = [] {
    auto* t = new GeneratedTree();
    t->root = cli::BuildRootCommand(cli::TreeBuild::kAtOnce);
    std::function<void(command::Command&)> walk = [&](command::Command& cmd) {
      if (HoldsMethodCommands(cmd)) t->services.push_back(Group(cmd));
      for (const auto& child : cmd.Commands()) {
        // Aliases stand for commands that live elsewhere in the tree.
        if (aliasing::IsAlias(*child)) continue;
        if (IsServiceGroup(*child)) {
          t->services.push_back(Group(*child));
        } else {
          walk(*child);
        }
      }
    };
    walk(*t->root);
    return t;
  }();
  return *tree;
}

}  // namespace tarvix::areas
