/*
 * Attaches the Kubernetes release and VM template tables to the given area as version v1alpha1, in
 * a single call.
 */
#include "cli/generated/tarvix/applications/applications.h"

#include "cli/generated/engine/register.h"
#include "cli/generated/tarvix/applications/v1alpha1/tables.h"

namespace tarvix::generated::applications {

void Register(command::Command& area) {
  engine::AttachVersion(
      area, {"applications", "v1alpha1", {v1alpha1::K8sReleaseService(), v1alpha1::VmAppTemplateService()}});
}

}  // namespace tarvix::generated::applications
