/*
 * Attaches both v1alpha1 sub-areas to the given area command; each call passes the sub-area's
 * path, the version and service tables built on the spot.
 */
#include "cli/api/tarvix/msp/msp.h"

#include "cli/api/engine/register.h"
#include "cli/api/tarvix/msp/mlflow/v1alpha1/tables.h"
#include "cli/api/tarvix/msp/postgresql/v1alpha1/tables.h"

namespace tarvix::api::msp {

void Register(command::Command& area) {
  engine::AttachVersion(area, {"msp mlflow", "v1alpha1", {mlflow::v1alpha1::ClusterService()}});
  engine::AttachVersion(area, {"msp postgresql", "v1alpha1",
                               {postgresql::v1alpha1::BackupService(), postgresql::v1alpha1::ClusterService()}});
}

}  // namespace tarvix::api::msp
