#include "cli/generated/engine/register.h"

#include <cstdio>
#include <cstdlib>

#include "cli/deprecation/deprecation.h"
#include "cli/generated/engine/builder.h"
#include "cli/generated/engine/families.h"
#include "cli/generated/engine/schema_info.h"
#include "cli/generated/root/groups.h"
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

}  // namespace

CommandPtr BuildServiceGroup(std::shared_ptr<const ServiceTable> table, const TreeHooks& hooks) {
  // The group and its children come from the service index: no schema file
  // is built until one of the commands needs its flags.
  const schemadocs::ServiceShape* svc = schemadocs::FindServiceShape(table->service);
  if (!svc) {
    std::fprintf(stderr, "generated service %s is not in the schema\n", table->service.c_str());
    std::abort();
  }
  auto group = command::Command::New();
  group->use = table->use;
  group->shortDesc = Comment(svc->fullName);
  group->aliases = {};
  group->args = command::NoArgs();
  group->annotations[generated::kBehaviorAnnotation] = generated::kRemoveIfNoChildCommands;
  group->annotations[kServiceCommandAnnotation] = "true";
  group->runE = [](command::Command& self, const command::Args&) { return self.Help(); };
  // A deprecated service warns before every command below its group.
  if (!svc->deprecationDetails.empty()) cli::DeprecateCommandWithDetails(*group, svc->deprecationDetails);

  ServiceContext ctx;
  ctx.service = svc;
  ctx.table = table;
  for (const auto& m : svc->methods) {
    if (skipped(*table, m.name)) continue;
    CommandPtr cmd = BuildMethodCommand(table, m);
    ctx.methods.emplace_back(m.name, cmd);
    group->AddCommand(cmd);
  }
  if (!table->noOperationGroup && anyOperation(*svc)) attachExtra(*group, ServiceExtra::kOperationGroup, ctx);
  for (const auto& extra : table->extraChildren) group->AddCommand(extra.build());
  if (!table->noEdit && svc->Method("Get") && svc->Method("Update")) {
    attachExtra(*group, ServiceExtra::kEdit, ctx);
  }
  ServiceGroup handle(svc->fullName, *group, ctx.methods);
  hooks.RunServiceHooks(handle);
  group->annotations["nonlocal_aliases_unprocessed"] = "";
  return group;
}

std::vector<CommandPtr> AttachVersion(const VersionTable& table, const TreeHooks& hooks) {
  command::Command& version = generated::VersionGroup(table.area, table.version);
  for (const auto& word : table.emptyGroups) version.AddCommand(generated::NewGroup(word));
  std::vector<CommandPtr> groups;
  for (const auto& service : table.services) {
    auto group = BuildServiceGroup(std::make_shared<const ServiceTable>(service), hooks);
    groups.push_back(group);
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
