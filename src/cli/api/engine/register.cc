#include "cli/api/engine/register.h"

#include <cstdlib>

#include "base/io/io.h"
#include "cli/deprecation/deprecation.h"
#include "cli/flags/digit_alias.h"
#include "cli/api/engine/builder.h"
#include "cli/api/engine/families.h"
#include "cli/api/engine/schema_info.h"
#include "cli/api/root/groups.h"
#include "sdk/schemadocs/service_shape.h"

namespace tarvix::engine {

using command::CommandPtr;

namespace {

bool anyOperation(const schemadocs::ServiceShape& svc) {
  for (const auto& m : svc.methods) {
    if (ReturnsOperation(m) || ReturnsAlphaOperation(m)) return true;
  }
  return false;
}

bool skipped(const ServiceTable& table, const std::string& method) {
  for (const auto& e : table.methods) {
    if (e.method == method) return e.skip;
  }
  return false;
}

void attachExtra(command::Command& group, ServiceExtra kind, const ServiceContext& ctx) {
  const ServiceExtraFactory* factory = ServiceExtraFor(kind);
  if (!factory) return;
  for (auto& child : (*factory)(ctx)) group.AddCommand(child);
}

const schemadocs::ServiceShape& serviceShape(const ServiceTable& table) {
  const schemadocs::ServiceShape* svc = schemadocs::FindServiceShape(table.service);
  if (!svc) {
    (void)io::Stderr()->Write("generated service " + table.service + " is not in the schema\n");
    std::abort();
  }
  return *svc;
}

// The group alone. It comes from the service index: no schema file is built
// until one of the commands needs its flags.
CommandPtr newServiceGroup(const schemadocs::ServiceShape& svc, const ServiceTable& table) {
  auto group = command::Command::New();
  group->use = table.use;
  group->shortDesc = Comment(svc.fullName);
  // Older releases split digits from letters in group names too
  // ("k-8-s-release"); scripts that use that spelling keep working.
  group->aliases = {};
  if (std::string older = flags::DigitSplitName(table.use); older != table.use) group->aliases.push_back(older);
  group->args = command::NoArgs();
  group->annotations[api::kBehaviorAnnotation] = api::kRemoveIfNoChildCommands;
  group->annotations[kServiceCommandAnnotation] = "true";
  group->runE = [](command::Command& self, const command::Args&) { return self.Help(); };
  // A deprecated service warns before every command below its group.
  if (!svc.deprecationDetails.empty()) cli::DeprecateCommandWithDetails(*group, svc.deprecationDetails);
  group->annotations["nonlocal_aliases_unprocessed"] = "";
  return group;
}

// The commands of the group, then what the service's hooks do to it.
void addServiceCommands(command::Command& group, const schemadocs::ServiceShape& svc,
                        const std::shared_ptr<const ServiceTable>& table, const TreeHooks& hooks) {
  ServiceContext ctx;
  ctx.service = &svc;
  ctx.table = table;
  for (const auto& m : svc.methods) {
    if (skipped(*table, m.name)) continue;
    CommandPtr cmd = BuildMethodCommand(table, m);
    ctx.methods.emplace_back(m.name, cmd);
    group.AddCommand(cmd);
  }
  if (!table->noOperationGroup && anyOperation(svc)) attachExtra(group, ServiceExtra::kOperationGroup, ctx);
  for (const auto& extra : table->extraChildren) group.AddCommand(extra.build());
  if (!table->noEdit && svc.Method("Get") && svc.Method("Update")) {
    attachExtra(group, ServiceExtra::kEdit, ctx);
  }
  ServiceGroup handle(svc.fullName, group, ctx.methods);
  hooks.RunServiceHooks(handle);
}

// The group built whole: its commands and hooks, then the group itself has
// no non-local aliases, whatever a hook set. (A group built on entry has
// had that pass before: it runs no hooks.)
void addServiceCommandsNow(command::Command& group, const schemadocs::ServiceShape& svc,
                           const std::shared_ptr<const ServiceTable>& table, const TreeHooks& hooks) {
  addServiceCommands(group, svc, table, hooks);
  group.annotations["nonlocal_aliases_unprocessed"] = "";
}

// Whether the group's commands may be built when it is first entered: it
// gets at least one (a method command), and nothing that builds them reaches
// out of the group or changes the group itself, so the tree outside it,
// aliases of the group included, looks the same before and after.
bool buildsOnEntry(const schemadocs::ServiceShape& svc, const ServiceTable& table, const TreeHooks& hooks) {
  if (hooks.HasServiceHooks(svc.fullName)) return false;
  for (const auto& e : table.methods) {
    if (!e.nonlocalAliases.empty()) return false;
  }
  for (const auto& m : svc.methods) {
    if (!skipped(table, m.name)) return true;
  }
  return false;
}

}  // namespace

CommandPtr BuildServiceGroup(std::shared_ptr<const ServiceTable> table, const TreeHooks& hooks) {
  const schemadocs::ServiceShape& svc = serviceShape(*table);
  CommandPtr group = newServiceGroup(svc, *table);
  addServiceCommandsNow(*group, svc, table, hooks);
  return group;
}

std::vector<CommandPtr> AttachVersion(command::Command& area, const VersionTable& table, const TreeHooks& hooks) {
  command::Command& version = api::VersionGroup(api::SubArea(area, table.area), table.version);
  for (const auto& word : table.emptyGroups) version.AddCommand(api::NewGroup(word));
  std::vector<CommandPtr> groups;
  for (const auto& service : table.services) {
    auto shared = std::make_shared<const ServiceTable>(service);
    const schemadocs::ServiceShape& svc = serviceShape(*shared);
    CommandPtr group = newServiceGroup(svc, *shared);
    groups.push_back(group);
    // A dissolved group's commands are needed at once: they join the
    // version group, which lists them.
    if (!service.intoVersion && buildsOnEntry(svc, *shared, hooks)) {
      group->SetLazyChildren([svc = &svc, shared, hooks = &hooks](command::Command& self) {
        addServiceCommands(self, *svc, shared, *hooks);
      });
    } else {
      addServiceCommandsNow(*group, svc, shared, hooks);
    }
    if (!service.intoVersion) {
      version.AddCommand(group);
      continue;
    }
    std::vector<CommandPtr> children = group->Commands();  // a copy, in name order
    for (const auto& child : children) {
      group->RemoveCommand(child.get());
      version.AddCommand(child);
    }
  }
  hooks.RunVersionHooks(table.area, table.version, version);
  return groups;
}

}  // namespace tarvix::engine
