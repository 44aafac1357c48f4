/*
 * Turns typed calls on managed Kubernetes clusters into RPCs, each named by a full method path and
 * sent through the inherited client_. Calls that change a cluster go through InvokeAlphaOperation
 * and yield an operation handle, while reads go through Invoke or Filter and yield messages.
 * Callers see just the ClusterService interface, because the concrete class sits in an unnamed
 * namespace and is created by Services::Cluster.
 */
#include "sdk/services/tarvix/mk8s/v1alpha1/cluster_service.h"

#include "sdk/operations/alphaops/alphaops.h"
#include "sdk/services/tarvix/mk8s/v1alpha1/services.h"
#include "tarvix/common/v1alpha1/operation.pb.h"
#include "tarvix/common/v1alpha1/operation_service.pb.h"
#include "tarvix/mk8s/v1alpha1/cluster.pb.h"
#include "tarvix/mk8s/v1alpha1/cluster_service.pb.h"

namespace tarvix::services::mk8s::v1alpha1 {
namespace {

// GetOperation and ListOperations, which the interface also demands, are implemented in the base
// template, so this class adds just the cluster calls.
class clusterService : public clientWithAlphaOperations<ClusterService> {
 public:
  // The ID passed here has the same text as the service part of the method paths below. The paths
  // are separate literals, so a renamed service must be changed in both places.
  explicit clusterService(std::shared_ptr<iface::SDK> sdk)
      : clientWithAlphaOperations(std::move(sdk), kClusterServiceID) {}

  Result<std::shared_ptr<alphaops::Operation>> Create(const Context& ctx, pb::CreateClusterRequest& request,
                                                      const pipeline::CallOptions& opts) override {
    return client_.InvokeAlphaOperation(ctx, "/tarvix.mk8s.v1alpha1.ClusterService/Create", request, opts);
  }

  Result<std::shared_ptr<alphaops::Operation>> Delete(const Context& ctx, pb::DeleteClusterRequest& request,
                                                      const pipeline::CallOptions& opts) override {
    return client_.InvokeAlphaOperation(ctx, "/tarvix.mk8s.v1alpha1.ClusterService/Delete", request, opts);
  }

  // Takes the request as const, unlike List, so the caller's message is not filled in through this
  // reference.
  Seq<pb::Cluster> Filter(const Context& ctx, const pb::ListClustersRequest& request,
                          const pipeline::CallOptions& opts) override {
    // Uses the List path because there is no separate Filter RPC path here. The response type is
    // named explicitly since the returned Seq yields clusters, not pages.
    return client_.Filter<pb::ListClustersRequest, pb::ListClustersResponse>(
        ctx, "/tarvix.mk8s.v1alpha1.ClusterService/List", request, opts);
  }

  Result<pb::Cluster> Get(const Context& ctx, pb::GetClusterRequest& request,
                          const pipeline::CallOptions& opts) override {
    return client_.Invoke<pb::GetClusterRequest, pb::Cluster>(ctx, "/tarvix.mk8s.v1alpha1.ClusterService/Get",
                                                              request, opts);
  }

  Result<pb::Cluster> GetByName(const Context& ctx, pb::GetClusterByNameRequest& request,
                                const pipeline::CallOptions& opts) override {
    return client_.Invoke<pb::GetClusterByNameRequest, pb::Cluster>(
        ctx, "/tarvix.mk8s.v1alpha1.ClusterService/GetByName", request, opts);
  }

  // Returns one response message as it is; a caller who wants to walk all pages uses Filter.
  Result<pb::ListClustersResponse> List(const Context& ctx, pb::ListClustersRequest& request,
                                        const pipeline::CallOptions& opts) override {
    return client_.Invoke<pb::ListClustersRequest, pb::ListClustersResponse>(
        ctx, "/tarvix.mk8s.v1alpha1.ClusterService/List", request, opts);
  }

  Result<pb::ListClusterControlPlaneVersionsResponse> ListControlPlaneVersions(
      const Context& ctx, pb::ListClusterControlPlaneVersionsRequest& request,
      const pipeline::CallOptions& opts) override {
    return client_.Invoke<pb::ListClusterControlPlaneVersionsRequest, pb::ListClusterControlPlaneVersionsResponse>(
        ctx, "/tarvix.mk8s.v1alpha1.ClusterService/ListControlPlaneVersions", request, opts);
  }

  Result<std::shared_ptr<alphaops::Operation>> Update(const Context& ctx, pb::UpdateClusterRequest& request,
                                                      const pipeline::CallOptions& opts) override {
    return client_.InvokeAlphaOperation(ctx, "/tarvix.mk8s.v1alpha1.ClusterService/Update", request, opts);
  }
};

}  // namespace

// Passes a copy of the shared pointer, so this Services object keeps its own and can hand out
// further clients.
std::shared_ptr<ClusterService> Services::Cluster() const { return std::make_shared<clusterService>(sdk_); }

}  // namespace tarvix::services::mk8s::v1alpha1
