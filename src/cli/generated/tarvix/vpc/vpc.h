// The networking area: the service groups of vpc v1, then the read-only
// services and the allocations of v1alpha1.
#pragma once

namespace tarvix::generated::vpc {

void Register();

}  // namespace tarvix::generated::vpc
