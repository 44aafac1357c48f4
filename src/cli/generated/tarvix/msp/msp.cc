/*
 * Attaches the MLflow and PostgreSQL tables to the msp area, both as v1alpha1.
 */
#include "cli/generated/tarvix/msp/msp.h"

#include "cli/generated/engine/register.h"
#include "cli/generated/tarvix/msp/mlflow/v1alpha1/tables.h"
#include "cli/generated/tarvix/msp/postgresql/v1alpha1/tables.h"

namespace tarvix::generated::msp {

void Register(command::Command& area) {
  // The two-word path makes a sub-area, so each managed service has its own version group.
  engine::AttachVersion(area, {"msp mlflow", "v1alpha1", {mlflow::v1alpha1::ClusterService()}});
  engine::AttachVersion(area, {"msp postgresql", "v1alpha1",
                               {postgresql::v1alpha1::BackupService(), postgresql::v1alpha1::ClusterService()}});
}

}  // namespace tarvix::generated::msp
