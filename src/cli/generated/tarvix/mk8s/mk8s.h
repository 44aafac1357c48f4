// The managed Kubernetes area: the service groups of mk8s v1.
#pragma once

namespace tarvix::generated::mk8s {

void Register();

}  // namespace tarvix::generated::mk8s
