/*
 * Builds the tables of both applications v1alpha1 services and attaches them as one version to the
 * given area.
 */
#include "cli/api/tarvix/applications/applications.h"

#include "cli/api/engine/register.h"
#include "cli/api/tarvix/applications/v1alpha1/tables.h"

namespace tarvix::api::applications {

void Register(command::Command& area) {
  engine::AttachVersion(
      area, {"applications", "v1alpha1", {v1alpha1::K8sReleaseService(), v1alpha1::VmAppTemplateService()}});
}

}  // namespace tarvix::api::applications
