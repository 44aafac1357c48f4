/*
 * Sends node group calls as RPCs through the inherited client_, choosing the helper by what the
 * call gives back. Create, Delete, Update and Upgrade obtain an operation that the caller can
 * follow up with the inherited GetOperation, whereas Get, GetByName and List return decoded
 * messages and Filter returns a sequence of node groups. The request and response headers are
 * included here because the interface header merely forward-declares those messages.
 */
#include "sdk/services/tarvix/mk8s/v1alpha1/node_group_service.h"

#include "sdk/operations/alphaops/alphaops.h"
#include "sdk/services/tarvix/mk8s/v1alpha1/services.h"
#include "tarvix/common/v1alpha1/operation.pb.h"
#include "tarvix/common/v1alpha1/operation_service.pb.h"
#include "tarvix/mk8s/v1alpha1/node_group.pb.h"
#include "tarvix/mk8s/v1alpha1/node_group_service.pb.h"

namespace tarvix::services::mk8s::v1alpha1 {
namespace {

// Hidden in the unnamed namespace, so calls arrive through NodeGroupService. That matters for the
// options argument: its default of {} is declared on the interface, and the overrides here declare
// none.
class nodeGroupService : public clientWithAlphaOperations<NodeGroupService> {
 public:
  explicit nodeGroupService(std::shared_ptr<iface::SDK> sdk)
      : clientWithAlphaOperations(std::move(sdk), kNodeGroupServiceID) {}

  Result<std::shared_ptr<alphaops::Operation>> Create(const Context& ctx, pb::CreateNodeGroupRequest& request,
                                                      const pipeline::CallOptions& opts) override {
    return client_.InvokeAlphaOperation(ctx, "/tarvix.mk8s.v1alpha1.NodeGroupService/Create", request, opts);
  }

  // Success gives an operation handle, not proof that the node group is already gone.
  Result<std::shared_ptr<alphaops::Operation>> Delete(const Context& ctx, pb::DeleteNodeGroupRequest& request,
                                                      const pipeline::CallOptions& opts) override {
    return client_.InvokeAlphaOperation(ctx, "/tarvix.mk8s.v1alpha1.NodeGroupService/Delete", request, opts);
  }

  Seq<pb::NodeGroup> Filter(const Context& ctx, const pb::ListNodeGroupsRequest& request,
                            const pipeline::CallOptions& opts) override {
    // The item type appears only in the Seq result, so the two template arguments are the request
    // and the page response. They must stay paired with the List path, as in List below.
    return client_.Filter<pb::ListNodeGroupsRequest, pb::ListNodeGroupsResponse>(
        ctx, "/tarvix.mk8s.v1alpha1.NodeGroupService/List", request, opts);
  }

  Result<pb::NodeGroup> Get(const Context& ctx, pb::GetNodeGroupRequest& request,
                            const pipeline::CallOptions& opts) override {
    return client_.Invoke<pb::GetNodeGroupRequest, pb::NodeGroup>(ctx, "/tarvix.mk8s.v1alpha1.NodeGroupService/Get",
                                                                  request, opts);
  }

  Result<pb::NodeGroup> GetByName(const Context& ctx, pb::GetNodeGroupByNameRequest& request,
                                  const pipeline::CallOptions& opts) override {
    return client_.Invoke<pb::GetNodeGroupByNameRequest, pb::NodeGroup>(
        ctx, "/tarvix.mk8s.v1alpha1.NodeGroupService/GetByName", request, opts);
  }

  Result<pb::ListNodeGroupsResponse> List(const Context& ctx, pb::ListNodeGroupsRequest& request,
                                          const pipeline::CallOptions& opts) override {
    return client_.Invoke<pb::ListNodeGroupsRequest, pb::ListNodeGroupsResponse>(
        ctx, "/tarvix.mk8s.v1alpha1.NodeGroupService/List", request, opts);
  }

  // No reset mask is computed at this level; ctx and request go on unchanged to client_.
  Result<std::shared_ptr<alphaops::Operation>> Update(const Context& ctx, pb::UpdateNodeGroupRequest& request,
                                                      const pipeline::CallOptions& opts) override {
    return client_.InvokeAlphaOperation(ctx, "/tarvix.mk8s.v1alpha1.NodeGroupService/Update", request, opts);
  }

  // A separate RPC with its own request type, not a variant of Update.
  Result<std::shared_ptr<alphaops::Operation>> Upgrade(const Context& ctx, pb::UpgradeNodeGroupRequest& request,
                                                       const pipeline::CallOptions& opts) override {
    return client_.InvokeAlphaOperation(ctx, "/tarvix.mk8s.v1alpha1.NodeGroupService/Upgrade", request, opts);
  }
};

}  // namespace

std::shared_ptr<NodeGroupService> Services::NodeGroup() const { return std::make_shared<nodeGroupService>(sdk_); }

}  // namespace tarvix::services::mk8s::v1alpha1
