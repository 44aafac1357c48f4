/*
 * Builds the table that binds the Kubernetes release service to its command group; it lists no
 * methods of its own.
 */
#include "cli/api/tarvix/applications/v1alpha1/tables.h"

namespace tarvix::api::applications::v1alpha1 {

engine::ServiceTable K8sReleaseService() {
  engine::ServiceTable t;
  t.service = "tarvix.applications.v1alpha1.K8sReleaseService";
  t.use = "k8s-release";
  t.helpOrder = engine::HelpOrder::kMessagesThenMembers;
  return t;
}

}  // namespace tarvix::api::applications::v1alpha1
