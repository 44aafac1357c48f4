// The identity and access area: the service groups of iam v1.
#pragma once

namespace tarvix::generated::iam {

void Register();

}  // namespace tarvix::generated::iam
