#include "testing/areas/rows.h"

namespace tarvix::areas {

const std::vector<AreaRows>& AllAreas() {
  static const auto* areas =
      new std::vector<AreaRows>{AIRows(),     ApplicationsRows(), AuditRows(),       CommonRows(),  ComputeRows(),
                                DNSRows(),    IAMRows(),          KMSRows(),         Mk8sRows(),    SecretStoreRows(),
                                StorageRows(), VPCRows()};
  return *areas;
}

}  // namespace tarvix::areas
