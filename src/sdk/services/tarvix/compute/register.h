// Start-up registration of a service package: each service goes into the
// address registry under the address name that its schema declares.
#pragma once

#include <google/protobuf/descriptor.h>

#include <string>
#include <vector>

#include "sdk/conn/registry.h"
#include "tarvix/annotations.pb.h"

namespace tarvix::services::compute {

inline void RegisterFromSchema(const std::vector<std::string>& serviceIDs) {
  const auto* pool = google::protobuf::DescriptorPool::generated_pool();
  for (const auto& id : serviceIDs) {
    const auto* service = pool->FindServiceByName(id);
    if (service == nullptr) continue;
    const std::string& name = service->options().GetExtension(::tarvix::api_service_name);
    // Without the option the resolver's naming convention applies.
    if (!name.empty()) conn::RegisterAPIServiceName(id, name);
  }
}

}  // namespace tarvix::services::compute
