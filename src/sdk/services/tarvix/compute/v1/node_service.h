// The SDK client of tarvix.compute.v1.NodeService. Messages are the schema's
// (tarvix/compute/v1/*.pb.h); include those where the calls are made.
#pragma once

#include <memory>

#include "base/context/context.h"
#include "base/errors/errors.h"
#include "sdk/pipeline/call.h"
#include "sdk/services/paging.h"
#include "sdk/services/tarvix/compute/client_base.h"

namespace tarvix::compute::v1 {
class NodeSetUnhealthyRequest;
class NodeSetUnhealthyResponse;
}  // namespace tarvix::compute::v1

namespace tarvix::services::compute::v1 {

namespace pb = ::tarvix::compute::v1;

inline constexpr const char* kNodeServiceID = "tarvix.compute.v1.NodeService";

// Requests are taken by reference: an empty parent may be filled in place
// from the profile. Errors come back unchanged.
class NodeService {
 public:
  virtual ~NodeService() = default;
  virtual Result<pb::NodeSetUnhealthyResponse> SetUnhealthy(const Context& ctx, pb::NodeSetUnhealthyRequest& request,
                                                            const pipeline::CallOptions& opts = {}) = 0;
};

}  // namespace tarvix::services::compute::v1
