/*
 * Keeps two process-wide tables, family to plugin and service extra to factory, which registration
 * fills and lookup reads. A family without an entry falls back to a built-in plugin, while an
 * extra without one yields null.
 */
#include "cli/generated/engine/families.h"

#include <map>

#include "cli/generated/engine/runs.h"

namespace tarvix::engine {

namespace {

std::map<Family, FamilyPlugin>& plugins() {
  // Built on first use, so registration during static initialisation works whatever the order of
  // the source files.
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
  // A registered plugin wins over the built-in one, even for kRead or kList.
  if (auto it = registered.find(family); it != registered.end()) return it->second;
  static const FamilyPlugin read = ReadPlugin();
  static const FamilyPlugin list = ListPlugin();
  static const FamilyPlugin operation = OperationPlugin();
  switch (family) {
    case Family::kList: return list;
    case Family::kOperation:
    case Family::kUpdate: return operation;
    case Family::kRead: break;
  }
  return read;
}

void RegisterServiceExtra(ServiceExtra kind, ServiceExtraFactory factory) { extras()[kind] = std::move(factory); }

const ServiceExtraFactory* ServiceExtraFor(ServiceExtra kind) {
  auto it = extras().find(kind);
  return it == extras().end() ? nullptr : &it->second;
}

}  // namespace tarvix::engine
