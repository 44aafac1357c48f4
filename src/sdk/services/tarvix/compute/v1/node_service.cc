/*
 * Implements the node client, whose single call reports a node as unhealthy through the inherited
 * client_.
 */
#include "sdk/services/tarvix/compute/v1/node_service.h"

#include "sdk/services/tarvix/compute/v1/services.h"
#include "tarvix/compute/v1/node_service.pb.h"

namespace tarvix::services::compute::v1 {
namespace {

class nodeService : public clientOf<NodeService> {
 public:
  explicit nodeService(std::shared_ptr<iface::SDK> sdk) : clientOf(std::move(sdk), kNodeServiceID) {}

  Result<pb::NodeSetUnhealthyResponse> SetUnhealthy(const Context& ctx, pb::NodeSetUnhealthyRequest& request,
                                                    const pipeline::CallOptions& opts) override {
    // Although this is a change, it goes through Invoke: the reply is a message of its own, with
    // no operation to follow.
    return client_.Invoke<pb::NodeSetUnhealthyRequest, pb::NodeSetUnhealthyResponse>(
        ctx, "/tarvix.compute.v1.NodeService/SetUnhealthy", request, opts);
  }
};

}  // namespace

std::shared_ptr<NodeService> Services::Node() const { return std::make_shared<nodeService>(sdk_); }

}  // namespace tarvix::services::compute::v1
