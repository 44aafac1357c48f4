/*
 * Ties the command word cluster to the v1alpha1 cluster service, with no per-method settings.
 */
#include "cli/generated/tarvix/mk8s/v1alpha1/tables.h"

namespace tarvix::generated::mk8s::v1alpha1 {

engine::ServiceTable ClusterService() {
  engine::ServiceTable t;
  t.service = "tarvix.mk8s.v1alpha1.ClusterService";
  t.use = "cluster";
  return t;
}

}  // namespace tarvix::generated::mk8s::v1alpha1
