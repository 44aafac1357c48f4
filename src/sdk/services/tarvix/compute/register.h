// Start-up registration of a service package: each service goes into the
// address registry under the address name that its schema declares. The
// names come from the service index, so no schema file is built for it.
#pragma once

#include <string>
#include <vector>

#include "sdk/conn/registry.h"
#include "sdk/schemadocs/service_shape.h"

namespace tarvix::services::compute {

inline void RegisterFromSchema(const std::vector<std::string>& serviceIDs) {
  for (const auto& id : serviceIDs) {
    const schemadocs::ServiceShape* service = schemadocs::FindServiceShape(id);
    if (service == nullptr) continue;
    // Without the option the resolver's naming convention applies.
    if (!service->apiServiceName.empty()) conn::RegisterAPIServiceName(id, service->apiServiceName);
  }
}

}  // namespace tarvix::services::compute
