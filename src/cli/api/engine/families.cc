#include "cli/api/engine/families.h"

#include <google/protobuf/descriptor.h>

#include <map>

#include "cli/api/edit/edit.h"
#include "cli/api/engine/runs.h"
#include "cli/api/engine/schema_info.h"
#include "cli/api/engine/service_table.h"
#include "cli/api/opgroup/opgroup.h"
#include "sdk/schemadocs/service_shape.h"

namespace tarvix::engine {

namespace {

std::map<Family, FamilyPlugin>& plugins() {
  static std::map<Family, FamilyPlugin> p;
  return p;
}

std::map<ServiceExtra, ServiceExtraFactory>& extras() {
  static std::map<ServiceExtra, ServiceExtraFactory> e;
  return e;
}

}  // namespace

void RegisterFamily(Family family, FamilyPlugin plugin) { plugins()[family] = std::move(plugin); }

const FamilyPlugin& PluginFor(Family family) {
  auto& registered = plugins();
  if (auto it = registered.find(family); it != registered.end()) return it->second;
  static const FamilyPlugin read = ReadPlugin();
  static const FamilyPlugin list = ListPlugin();
  static const FamilyPlugin operation = OperationPlugin();
  static const FamilyPlugin update = UpdatePlugin();
  switch (family) {
    case Family::kList: return list;
    case Family::kOperation: return operation;
    case Family::kUpdate: return update;
    case Family::kRead: break;
  }
  return read;
}

void RegisterServiceExtra(ServiceExtra kind, ServiceExtraFactory factory) { extras()[kind] = std::move(factory); }

namespace {

// The v1alpha1 services keep their operations in the older operation
// service.
bool returnsAlphaOperations(const schemadocs::ServiceShape& service) {
  for (const auto& m : service.methods) {
    if (ReturnsAlphaOperation(m)) return true;
  }
  return false;
}

std::vector<command::CommandPtr> operationGroup(const ServiceContext& ctx) {
  if (returnsAlphaOperations(*ctx.service)) return {opgroup::NewAlphaOperationGroup(ctx.service->fullName)};
  // Waiting again for what a table's method ended prints the operation once
  // the service no longer has the resource, as after a delete.
  std::vector<std::string> ending;
  if (ctx.table) {
    for (const auto& e : ctx.table->methods) {
      if (e.printsOperation) ending.push_back(e.method);
    }
  }
  return {opgroup::NewOperationGroup(ctx.service->fullName, std::move(ending))};
}

// The flags the table suppresses on a method's command.
std::vector<std::string> suppressedOn(const ServiceContext& ctx, const std::string& method) {
  if (!ctx.table) return {};
  for (const auto& e : ctx.table->methods) {
    if (e.method == method) return e.suppressedFlags;
  }
  return {};
}

// edit, then edit-by-name; each only when the service has its read method,
// and without the read flags that the read method's command leaves out.
std::vector<command::CommandPtr> editCommands(const ServiceContext& ctx) {
  std::vector<command::CommandPtr> out;
  for (bool byName : {false, true}) {
    auto skipped = suppressedOn(ctx, byName ? "GetByName" : "Get");
    if (auto cmd = edit::NewEditCommand(*ctx.service, byName, skipped)) out.push_back(std::move(cmd));
  }
  return out;
}

}  // namespace

const ServiceExtraFactory* ServiceExtraFor(ServiceExtra kind) {
  auto it = extras().find(kind);
  if (it != extras().end()) return &it->second;
  static const ServiceExtraFactory group = operationGroup;
  static const ServiceExtraFactory edits = editCommands;
  return kind == ServiceExtra::kOperationGroup ? &group : &edits;
}

}  // namespace tarvix::engine
