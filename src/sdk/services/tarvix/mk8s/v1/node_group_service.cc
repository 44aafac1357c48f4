/*
 * Maps the methods of the node group client onto gRPC paths. Most hand the request to client_,
 * which sends it and returns either a typed reply, a walk over pages or an operation handle.
 * PreflightCheck takes another road: it fills the parent itself and then calls InvokeMethod with a
 * view of the SDK that offers no profile IDs. Services::NodeGroup is defined here because the
 * concrete class is visible only in this file.
 */
#include "sdk/services/tarvix/mk8s/v1/node_group_service.h"

#include "sdk/operations/operation.h"
#include "sdk/services/autofill.h"
#include "sdk/services/tarvix/mk8s/v1/services.h"
#include "tarvix/common/v1/metadata.pb.h"
#include "tarvix/common/v1/operation.pb.h"
#include "tarvix/common/v1/operation_service.pb.h"
#include "tarvix/mk8s/v1/node_group.pb.h"
#include "tarvix/mk8s/v1/node_group_service.pb.h"

namespace tarvix::services::mk8s::v1 {
namespace {

// Kept apart from the other paths because it is passed straight to InvokeMethod and not through
// client_. Like them it needs the leading slash.
constexpr char kPreflightCheck[] = "/tarvix.mk8s.v1.NodeGroupService/PreflightCheck";

// Inherits client_ and the operation reads from the base, so operations started here can be read
// back through the same client.
class nodeGroupService : public compute::clientWithOperations<NodeGroupService> {
 public:
  explicit nodeGroupService(std::shared_ptr<iface::SDK> sdk)
      : clientWithOperations(std::move(sdk), kNodeGroupServiceID) {}

  Result<std::shared_ptr<operations::Operation>> Create(const Context& ctx, pb::CreateNodeGroupRequest& request,
                                                        const pipeline::CallOptions& opts) override {
    // A node group lives in a cluster, so an empty parent is filled only when the profile holds a
    // cluster ID.
    return client_.InvokeOperation(ctx, "/tarvix.mk8s.v1.NodeGroupService/Create", request, opts);
  }

  Result<std::shared_ptr<operations::Operation>> Delete(const Context& ctx, pb::DeleteNodeGroupRequest& request,
                                                        const pipeline::CallOptions& opts) override {
    return client_.InvokeOperation(ctx, "/tarvix.mk8s.v1.NodeGroupService/Delete", request, opts);
  }

  Seq<pb::NodeGroup> Filter(const Context& ctx, const pb::ListNodeGroupsRequest& request,
                            const pipeline::CallOptions& opts) override {
    // Shares its path with List, but takes a const request, so the caller's message stays as it
    // was.
    return client_.Filter<pb::ListNodeGroupsRequest, pb::ListNodeGroupsResponse>(
        ctx, "/tarvix.mk8s.v1.NodeGroupService/List", request, opts);
  }

  Result<pb::NodeGroup> Get(const Context& ctx, pb::GetNodeGroupRequest& request,
                            const pipeline::CallOptions& opts) override {
    return client_.Invoke<pb::GetNodeGroupRequest, pb::NodeGroup>(ctx, "/tarvix.mk8s.v1.NodeGroupService/Get",
                                                                  request, opts);
  }

  Result<pb::NodeGroup> GetByName(const Context& ctx, ::tarvix::common::v1::GetByNameRequest& request,
                                  const pipeline::CallOptions& opts) override {
    return client_.Invoke<::tarvix::common::v1::GetByNameRequest, pb::NodeGroup>(
        ctx, "/tarvix.mk8s.v1.NodeGroupService/GetByName", request, opts);
  }

  Result<pb::NodeGroupCompatibilityMatrix> GetCompatibilityMatrix(const Context& ctx,
                                                                  pb::GetNodeGroupCompatibilityMatrixRequest& request,
                                                                  const pipeline::CallOptions& opts) override {
    return client_.Invoke<pb::GetNodeGroupCompatibilityMatrixRequest, pb::NodeGroupCompatibilityMatrix>(
        ctx, "/tarvix.mk8s.v1.NodeGroupService/GetCompatibilityMatrix", request, opts);
  }

  Result<pb::ListNodeGroupsResponse> List(const Context& ctx, pb::ListNodeGroupsRequest& request,
                                          const pipeline::CallOptions& opts) override {
    return client_.Invoke<pb::ListNodeGroupsRequest, pb::ListNodeGroupsResponse>(
        ctx, "/tarvix.mk8s.v1.NodeGroupService/List", request, opts);
  }

  // Works in three steps: fill the parent, hide the profile IDs, send. With profile parent
  // "mk8scluster-e00clu" and no parent in the request, the server receives that ID. With
  // "project-e00parent" and "tenant-e00tenant" neither kind matches, so the parent stays empty and
  // the call is still sent.
  Result<pb::PreflightCheckNodeGroupResponse> PreflightCheck(const Context& ctx,
                                                             pb::PreflightCheckNodeGroupRequest& request,
                                                             const pipeline::CallOptions& opts) override {
    // The schema gives this request's metadata no parent type, so the
    // generic fill would take an ID of any kind; a node group's parent is a
    // cluster. Fill here, then call through a view without profile IDs so
    // that nothing else is filled.
    static const ParentFill fill{ParentFill::Kind::Metadata, {"mk8scluster"}};
    const auto& sdk = client_.SDK();
    // Has to come before InvokeMethod, so that the parent is in the message when it is sent. It
    // writes into the caller's request, which therefore still carries the parent after the call.
    AutoFillParentID(fill, request, sdk->ParentID(), sdk->TenantID());
    // Lives on the stack for this one call and passes on the SDK's own logger. Handing over the
    // plain SDK instead would let the generic fill run after all.
    iface::SDKWithNoParentID noIDs(sdk, sdk->GetLogger());
    pb::PreflightCheckNodeGroupResponse reply;
    // InvokeMethod returns just the error and writes the answer into reply, so on failure the
    // method leaves here and the reply is dropped.
    TARVIX_RETURN_IF_ERROR(InvokeMethod(noIDs, ctx, kPreflightCheck, request, reply, opts));
    return reply;
  }

  Result<std::shared_ptr<operations::Operation>> Update(const Context& ctx, pb::UpdateNodeGroupRequest& request,
                                                        const pipeline::CallOptions& opts) override {
    return client_.InvokeOperation(ctx, "/tarvix.mk8s.v1.NodeGroupService/Update", request, opts);
  }

  Result<std::shared_ptr<operations::Operation>> Upgrade(const Context& ctx, pb::UpgradeNodeGroupRequest& request,
                                                         const pipeline::CallOptions& opts) override {
    // Also answers with an operation, which the caller can follow through GetOperation on this
    // client.
    return client_.InvokeOperation(ctx, "/tarvix.mk8s.v1.NodeGroupService/Upgrade", request, opts);
  }
};

}  // namespace

// Each call makes a separate client that shares ownership of the SDK, so it can be kept after the
// Services value is gone.
std::shared_ptr<NodeGroupService> Services::NodeGroup() const { return std::make_shared<nodeGroupService>(sdk_); }

}  // namespace tarvix::services::mk8s::v1
