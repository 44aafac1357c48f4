#include "testing/areas/rows.h"

namespace tarvix::areas {

const std::vector<AreaRows>& AllAreas() {
  static const auto* areas = new std::vector<AreaRows>{
      AIRows(),   CommonRows(),         ComputeRows(), IAMRows(),      LoggingRows(), MaintenanceRows(),
      Mk8sRows(), PlaceholderAreaRows(), QuotasRows(), RegistryRows(), TunnelRows()};
  return *areas;
}

}  // namespace tarvix::areas
