/*
 * Maps the methods of the cluster client onto gRPC paths, with the work of sending left to client_
 * from the base class. Reads go through Invoke, which is told the request and reply types; changes
 * go through InvokeOperation and yield an operation handle; Filter walks the pages of List. The
 * concrete class is local to this file, so callers reach it through the interface returned by
 * Services::Cluster. Paths are plain strings that the compiler cannot check against the schema, so
 * a typing error shows up only when the call is made.
 */
#include "sdk/services/tarvix/mk8s/v1/cluster_service.h"

#include "sdk/operations/operation.h"
#include "sdk/services/tarvix/mk8s/v1/services.h"
#include "tarvix/common/v1/metadata.pb.h"
#include "tarvix/common/v1/operation.pb.h"
#include "tarvix/common/v1/operation_service.pb.h"
#include "tarvix/mk8s/v1/cluster.pb.h"
#include "tarvix/mk8s/v1/cluster_service.pb.h"

namespace tarvix::services::mk8s::v1 {
namespace {

// The base template takes the interface as its argument and supplies client_ and the reading of
// operations, which leaves the service's own methods to override here.
class clusterService : public compute::clientWithOperations<ClusterService> {
 public:
  // The service ID decides which address is resolved, for the operation reads as well as for the
  // cluster calls.
  explicit clusterService(std::shared_ptr<iface::SDK> sdk) : clientWithOperations(std::move(sdk), kClusterServiceID) {}

  Result<std::shared_ptr<operations::Operation>> Create(const Context& ctx, pb::CreateClusterRequest& request,
                                                        const pipeline::CallOptions& opts) override {
    // No reply type is named, unlike with Invoke, because the answer to a change is an operation
    // and not the cluster itself.
    return client_.InvokeOperation(ctx, "/tarvix.mk8s.v1.ClusterService/Create", request, opts);
  }

  Result<std::shared_ptr<operations::Operation>> Delete(const Context& ctx, pb::DeleteClusterRequest& request,
                                                        const pipeline::CallOptions& opts) override {
    return client_.InvokeOperation(ctx, "/tarvix.mk8s.v1.ClusterService/Delete", request, opts);
  }

  Seq<pb::Cluster> Filter(const Context& ctx, const pb::ListClustersRequest& request,
                          const pipeline::CallOptions& opts) override {
    // Uses the same path as List; the two type arguments are the page request and the page reply
    // from which the clusters are taken.
    return client_.Filter<pb::ListClustersRequest, pb::ListClustersResponse>(
        ctx, "/tarvix.mk8s.v1.ClusterService/List", request, opts);
  }

  Result<pb::Cluster> Get(const Context& ctx, pb::GetClusterRequest& request,
                          const pipeline::CallOptions& opts) override {
    return client_.Invoke<pb::GetClusterRequest, pb::Cluster>(ctx, "/tarvix.mk8s.v1.ClusterService/Get", request,
                                                              opts);
  }

  Result<pb::Cluster> GetByName(const Context& ctx, ::tarvix::common::v1::GetByNameRequest& request,
                                const pipeline::CallOptions& opts) override {
    // The request type is common to several services, so the path alone decides that a cluster is
    // looked up.
    return client_.Invoke<::tarvix::common::v1::GetByNameRequest, pb::Cluster>(
        ctx, "/tarvix.mk8s.v1.ClusterService/GetByName", request, opts);
  }

  Result<pb::ClusterUpgradeChecks> GetUpgradeChecks(const Context& ctx, pb::GetClusterUpgradeChecksRequest& request,
                                                    const pipeline::CallOptions& opts) override {
    return client_.Invoke<pb::GetClusterUpgradeChecksRequest, pb::ClusterUpgradeChecks>(
        ctx, "/tarvix.mk8s.v1.ClusterService/GetUpgradeChecks", request, opts);
  }

  Result<pb::ListClustersResponse> List(const Context& ctx, pb::ListClustersRequest& request,
                                        const pipeline::CallOptions& opts) override {
    return client_.Invoke<pb::ListClustersRequest, pb::ListClustersResponse>(
        ctx, "/tarvix.mk8s.v1.ClusterService/List", request, opts);
  }

  Result<pb::ListClustersResponse> ListAggregated(const Context& ctx, pb::ListAggregatedClustersRequest& request,
                                                  const pipeline::CallOptions& opts) override {
    // The reply is the same message as that of List; there is no aggregated reply type.
    return client_.Invoke<pb::ListAggregatedClustersRequest, pb::ListClustersResponse>(
        ctx, "/tarvix.mk8s.v1.ClusterService/ListAggregated", request, opts);
  }

  Result<pb::ListClusterControlPlaneVersionsResponse> ListControlPlaneVersions(
      const Context& ctx, pb::ListClusterControlPlaneVersionsRequest& request,
      const pipeline::CallOptions& opts) override {
    return client_.Invoke<pb::ListClusterControlPlaneVersionsRequest, pb::ListClusterControlPlaneVersionsResponse>(
        ctx, "/tarvix.mk8s.v1.ClusterService/ListControlPlaneVersions", request, opts);
  }

  Result<std::shared_ptr<operations::Operation>> Update(const Context& ctx, pb::UpdateClusterRequest& request,
                                                        const pipeline::CallOptions& opts) override {
    return client_.InvokeOperation(ctx, "/tarvix.mk8s.v1.ClusterService/Update", request, opts);
  }
};

}  // namespace

// Builds a new client on each call. The client holds its own share of the SDK, so it may outlive
// the Services value it came from.
std::shared_ptr<ClusterService> Services::Cluster() const { return std::make_shared<clusterService>(sdk_); }

}  // namespace tarvix::services::mk8s::v1
