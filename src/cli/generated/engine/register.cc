#include "cli/generated/engine/register.h"

#include <google/protobuf/descriptor.h>

#include <cstdio>
#include <cstdlib>

#include "cli/deprecation/deprecation.h"
#include "cli/generated/engine/builder.h"
#include "cli/generated/engine/families.h"
#include "cli/generated/engine/schema_info.h"
#include "cli/generated/root/groups.h"

namespace tarvix::engine {

namespace pb = google::protobuf;
using command::CommandPtr;

namespace {

bool anyOperation(const pb::ServiceDescriptor& svc) {
  for (int i = 0; i < svc.method_count(); ++i) {
    if (ReturnsOperation(*svc.method(i)) || ReturnsAlphaOperation(*svc.method(i))) return true;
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

CommandPtr BuildServiceGroup(std::shared_ptr<const ServiceTable> table) {
  const pb::ServiceDescriptor* svc = pb::DescriptorPool::generated_pool()->FindServiceByName(table->service);
  if (!svc) {
    std::fprintf(stderr, "generated service %s is not in the schema\n", table->service.c_str());
    std::abort();
  }
  auto group = command::Command::New();
  group->use = table->use;
  group->shortDesc = Comment(svc->full_name());
  group->aliases = {};
  group->args = command::NoArgs();
  group->annotations[generated::kBehaviorAnnotation] = generated::kRemoveIfNoChildCommands;
  group->annotations[kServiceCommandAnnotation] = "true";
  group->runE = [](command::Command& self, const command::Args&) { return self.Help(); };
  // A deprecated service warns before every command below its group.
  if (std::string details = ServiceDeprecationDetailsJSON(*svc); !details.empty()) {
    cli::DeprecateCommandWithDetails(*group, details);
  }

  ServiceContext ctx;
  ctx.service = svc;
  ctx.table = table;
  for (int i = 0; i < svc->method_count(); ++i) {
    const pb::MethodDescriptor& m = *svc->method(i);
    if (skipped(*table, m.name())) continue;
    CommandPtr cmd = BuildMethodCommand(table, m);
    ctx.methods.emplace_back(m.name(), cmd);
    group->AddCommand(cmd);
  }
  if (!table->noOperationGroup && anyOperation(*svc)) attachExtra(*group, ServiceExtra::kOperationGroup, ctx);
  for (const auto& extra : table->extraChildren) group->AddCommand(extra.build());
  if (!table->noEdit && svc->FindMethodByName("Get") && svc->FindMethodByName("Update")) {
    attachExtra(*group, ServiceExtra::kEdit, ctx);
  }
  group->annotations["nonlocal_aliases_unprocessed"] = "";
  return group;
}

std::vector<CommandPtr> AttachVersion(const VersionTable& table) {
  command::Command& version = generated::VersionGroup(table.area, table.version);
  std::vector<CommandPtr> groups;
  for (const auto& service : table.services) {
    auto group = BuildServiceGroup(std::make_shared<const ServiceTable>(service));
    version.AddCommand(group);
    groups.push_back(group);
  }
  return groups;
}

}  // namespace tarvix::engine
