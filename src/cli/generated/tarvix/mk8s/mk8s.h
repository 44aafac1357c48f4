// The managed Kubernetes area: the service groups of mk8s v1, then those
// of the deprecated v1alpha1.
#pragma once

namespace tarvix::generated::mk8s {

void Register();

}  // namespace tarvix::generated::mk8s
