/*
 * Implements the GPU cluster client as a thin layer over an inherited client_, which does the
 * actual calling. Each method pairs a request type with a full RPC path and hands back what
 * client_ returns, adding no checks or error mapping of its own. Reads go through Invoke and give
 * a message, changes go through InvokeOperation and give an operation handle, and Filter turns
 * List into a sequence. The concrete class is local to this source, so callers get it as a
 * GpuClusterService from Services::GpuCluster.
 */
#include "sdk/services/tarvix/compute/v1/gpu_cluster_service.h"

#include "sdk/operations/operation.h"
#include "sdk/services/tarvix/compute/v1/services.h"
#include "tarvix/common/v1/metadata.pb.h"
#include "tarvix/common/v1/operation.pb.h"
#include "tarvix/common/v1/operation_service.pb.h"
#include "tarvix/compute/v1/gpu_cluster.pb.h"
#include "tarvix/compute/v1/gpu_cluster_service.pb.h"
#include "tarvix/compute/v1/operation_service.pb.h"

namespace tarvix::services::compute::v1 {
namespace {

// Defines just the calls of this service. Whatever OperationReader leaves pure has to come from
// clientWithOperations, or make_shared below would not compile.
class gpuClusterService : public clientWithOperations<GpuClusterService> {
 public:
  // The pointer is taken by value and moved on, so building a client costs one shared reference,
  // not two.
  explicit gpuClusterService(std::shared_ptr<iface::SDK> sdk)
      : clientWithOperations(std::move(sdk), kGpuClusterServiceID) {}

  Result<pb::GpuCluster> Get(const Context& ctx, pb::GetGpuClusterRequest& request,
                             const pipeline::CallOptions& opts) override {
    return client_.Invoke<pb::GetGpuClusterRequest, pb::GpuCluster>(ctx, "/tarvix.compute.v1.GpuClusterService/Get",
                                                                    request, opts);
  }

  Result<pb::GpuCluster> GetByName(const Context& ctx, ::tarvix::common::v1::GetByNameRequest& request,
                                   const pipeline::CallOptions& opts) override {
    return client_.Invoke<::tarvix::common::v1::GetByNameRequest, pb::GpuCluster>(
        ctx, "/tarvix.compute.v1.GpuClusterService/GetByName", request, opts);
  }

  Result<pb::ListGpuClustersResponse> List(const Context& ctx, pb::ListGpuClustersRequest& request,
                                           const pipeline::CallOptions& opts) override {
    return client_.Invoke<pb::ListGpuClustersRequest, pb::ListGpuClustersResponse>(
        ctx, "/tarvix.compute.v1.GpuClusterService/List", request, opts);
  }

  Seq<pb::GpuCluster> Filter(const Context& ctx, const pb::ListGpuClustersRequest& request,
                             const pipeline::CallOptions& opts) override {
    // Uses the same path as List. The response type is named as well as the request because the
    // sequence yields clusters taken out of list responses.
    return client_.Filter<pb::ListGpuClustersRequest, pb::ListGpuClustersResponse>(
        ctx, "/tarvix.compute.v1.GpuClusterService/List", request, opts);
  }

  Result<pb::ListGpuClustersResponse> ListAggregated(const Context& ctx, pb::ListAggregatedGpuClustersRequest& request,
                                                     const pipeline::CallOptions& opts) override {
    // Has its own request type but answers with List's response, so code that reads a list result
    // works for both.
    return client_.Invoke<pb::ListAggregatedGpuClustersRequest, pb::ListGpuClustersResponse>(
        ctx, "/tarvix.compute.v1.GpuClusterService/ListAggregated", request, opts);
  }

  Result<std::shared_ptr<operations::Operation>> Create(const Context& ctx, pb::CreateGpuClusterRequest& request,
                                                        const pipeline::CallOptions& opts) override {
    // No response type is named: the result is an operation handle, not a GpuCluster, whatever the
    // request.
    return client_.InvokeOperation(ctx, "/tarvix.compute.v1.GpuClusterService/Create", request, opts);
  }

  Result<std::shared_ptr<operations::Operation>> Update(const Context& ctx, pb::UpdateGpuClusterRequest& request,
                                                        const pipeline::CallOptions& opts) override {
    return client_.InvokeOperation(ctx, "/tarvix.compute.v1.GpuClusterService/Update", request, opts);
  }

  Result<std::shared_ptr<operations::Operation>> Delete(const Context& ctx, pb::DeleteGpuClusterRequest& request,
                                                        const pipeline::CallOptions& opts) override {
    return client_.InvokeOperation(ctx, "/tarvix.compute.v1.GpuClusterService/Delete", request, opts);
  }

  Result<::tarvix::common::v1::ListOperationsResponse> ListOperationsByParent(
      const Context& ctx, pb::ListOperationsByParentRequest& request, const pipeline::CallOptions& opts) override {
    return client_.Invoke<pb::ListOperationsByParentRequest, ::tarvix::common::v1::ListOperationsResponse>(
        ctx, "/tarvix.compute.v1.GpuClusterService/ListOperationsByParent", request, opts);
  }
};

}  // namespace

// Makes a new client on each call. The clients share sdk_, which Services keeps as well.
std::shared_ptr<GpuClusterService> Services::GpuCluster() const { return std::make_shared<gpuClusterService>(sdk_); }

}  // namespace tarvix::services::compute::v1
