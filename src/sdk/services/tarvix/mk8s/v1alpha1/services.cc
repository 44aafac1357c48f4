/*
 * Lists the v1alpha1 service names and feeds them to the address registration.
 */
#include "sdk/services/tarvix/mk8s/v1alpha1/services.h"

#include "sdk/services/tarvix/compute/register.h"

namespace tarvix::services::mk8s::v1alpha1 {

const std::vector<std::string>& ServiceIDs() {
  // Allocated once and never freed, so the returned reference stays valid even during static
  // destruction.
  static const auto* ids = new std::vector<std::string>{
      "tarvix.mk8s.v1alpha1.ClusterService",
      "tarvix.mk8s.v1alpha1.NodeGroupService",
  };
  return *ids;
}

void RegisterServiceNames() { compute::RegisterFromSchema(ServiceIDs()); }

}  // namespace tarvix::services::mk8s::v1alpha1
