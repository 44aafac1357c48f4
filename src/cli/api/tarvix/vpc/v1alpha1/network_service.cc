/*
 * Builds the v1alpha1 network table with names alone, leaving its method list empty.
 */
#include "cli/api/tarvix/vpc/v1alpha1/tables.h"

namespace tarvix::api::vpc::v1alpha1 {

engine::ServiceTable NetworkService() {
  engine::ServiceTable t;
  t.service = "tarvix.vpc.v1alpha1.NetworkService";
  t.use = "network";
  return t;
}

}  // namespace tarvix::api::vpc::v1alpha1
