// The applications area: Kubernetes releases and the VM application template
// catalogue of applications v1alpha1.
#pragma once

namespace tarvix::generated::applications {

void Register();

}  // namespace tarvix::generated::applications
