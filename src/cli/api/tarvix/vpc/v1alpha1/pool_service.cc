/*
 * Builds the v1alpha1 pool table with names alone, leaving its method list empty.
 */
#include "cli/api/tarvix/vpc/v1alpha1/tables.h"

namespace tarvix::api::vpc::v1alpha1 {

engine::ServiceTable PoolService() {
  engine::ServiceTable t;
  t.service = "tarvix.vpc.v1alpha1.PoolService";
  t.use = "pool";
  return t;
}

}  // namespace tarvix::api::vpc::v1alpha1
