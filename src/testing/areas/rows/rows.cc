#include "testing/areas/rows.h"

namespace tarvix::areas {

const std::vector<AreaRows>& AllAreas() {
  static const auto* areas = new std::vector<AreaRows>{
      AIRows(),        ApplicationsRows(), AuditRows(),     CommonRows(),          ComputeRows(),  DNSRows(),
      IAMRows(),       KMSRows(),          LoggingRows(),   MaintenanceRows(),     Mk8sRows(),     PlaceholderAreaRows(),
      QuotasRows(),    RegistryRows(),     SecretStoreRows(), StorageRows(),       TunnelRows(),   VPCRows()};
  return *areas;
}

}  // namespace tarvix::areas
