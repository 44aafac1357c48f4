/*
 * Expands a service's method list into one row per method plus one ordered name list, and gathers
 * the areas' rows into a single shared vector built on first use.
 */
#include "testing/areas/rows.h"

namespace tarvix::areas {

void AddService(AreaRows& rows, const std::string& pkg, const std::string& service,
                const std::vector<ServiceMethod>& methods) {
  // Names rooted in tarvix. or google. stay as they are; with pkg tarvix.storage.v1., Bucket
  // becomes tarvix.storage.v1.Bucket.
  auto qualified = [&](const std::string& name) { return name.starts_with("tarvix.") || name.starts_with("google.") ? name : pkg + name;
  };
  Strings names;
  for (const ServiceMethod& m : methods) {
    names.push_back(m.name);
    rows.methods.push_back({.method = pkg + service + "." + m.name,
                            .input = qualified(m.input),
                            .output = qualified(m.output),
                            .paginated = m.paginated});
  }
  rows.members.push_back(NamesInOrder(pkg + service, names));
}

const std::vector<AreaRows>& AllAreas() {
  // Never deleted, so the returned reference stays valid even while other statics are destroyed at
  // exit.
  static const auto* areas = new std::vector<AreaRows>{
      AIRows(),          ApplicationsRows(), AuditRows(),     BillingRows(),   CapacityRows(),        CommonRows(),
      ComputeRows(),     DNSRows(),          ExampleRows(),   IAMRows(),       KMSRows(),       LoggingRows(),         MaintenanceRows(),
      Mk8sRows(),        MSPRows(),          PlaceholderAreaRows(), QuotasRows(), RegistryRows(),     SecretStoreRows(),
      StorageRows(),     TunnelRows(),       VPCRows()};
  return *areas;
}

}  // namespace tarvix::areas
