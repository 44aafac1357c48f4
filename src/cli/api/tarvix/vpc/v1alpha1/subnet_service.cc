/*
 * Builds the v1alpha1 subnet table with names alone, leaving its method list empty.
 */
#include "cli/api/tarvix/vpc/v1alpha1/tables.h"

namespace tarvix::api::vpc::v1alpha1 {

engine::ServiceTable SubnetService() {
  engine::ServiceTable t;
  t.service = "tarvix.vpc.v1alpha1.SubnetService";
  t.use = "subnet";
  return t;
}

}  // namespace tarvix::api::vpc::v1alpha1
