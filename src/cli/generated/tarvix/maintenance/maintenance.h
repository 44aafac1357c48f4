// The maintenance area: the maintenance operations of managed services,
// v1alpha1 (not lifted: users type its version).
#pragma once

namespace tarvix::generated::maintenance {

void Register();

}  // namespace tarvix::generated::maintenance
