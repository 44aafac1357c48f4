/*
 * Builds the NetworkService table, setting service and use and leaving its other fields at their
 * defaults.
 */
#include "cli/generated/tarvix/vpc/v1alpha1/tables.h"

namespace tarvix::generated::vpc::v1alpha1 {

engine::ServiceTable NetworkService() {
  engine::ServiceTable t;
  t.service = "tarvix.vpc.v1alpha1.NetworkService";
  t.use = "network";
  return t;
}

}  // namespace tarvix::generated::vpc::v1alpha1
