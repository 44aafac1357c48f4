/*
 * Builds the v1alpha1 scope table, a service that has no v1 counterpart here.
 */
#include "cli/api/tarvix/vpc/v1alpha1/tables.h"

namespace tarvix::api::vpc::v1alpha1 {

engine::ServiceTable ScopeService() {
  engine::ServiceTable t;
  t.service = "tarvix.vpc.v1alpha1.ScopeService";
  t.use = "scope";
  return t;
}

}  // namespace tarvix::api::vpc::v1alpha1
