/*
 * Lists the one compute v2 service and registers it from its schema; the list is never deleted, so
 * references to it stay valid.
 */
#include "sdk/services/tarvix/compute/v2/services.h"

#include "sdk/services/tarvix/compute/register.h"

namespace tarvix::services::compute::v2 {

const std::vector<std::string>& ServiceIDs() {
  static const auto* ids = new std::vector<std::string>{"tarvix.compute.v2.MaintenanceService"};
  return *ids;
}

void RegisterServiceNames() { RegisterFromSchema(ServiceIDs()); }

}  // namespace tarvix::services::compute::v2
