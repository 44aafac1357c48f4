// The SDK client of tarvix.compute.v1.GpuClusterService. Messages are the schema's
// (tarvix/compute/v1/*.pb.h); include those where the calls are made.
#pragma once

#include <memory>

#include "base/context/context.h"
#include "base/errors/errors.h"
#include "sdk/pipeline/call.h"
#include "sdk/services/paging.h"
#include "sdk/services/tarvix/compute/client_base.h"

namespace tarvix::common::v1 {
// Declared, not included, so that this header doesn't pull in the generated code. Both are common
// types, used by other compute services too.
class GetByNameRequest;
class ListOperationsResponse;
}  // namespace tarvix::common::v1
namespace tarvix::compute::v1 {
// Incomplete types are enough to declare the methods below, even as Result<pb::GpuCluster>.
// Calling a method needs the full definition. A message renamed in the schema must be renamed here
// too.
class CreateGpuClusterRequest;
class DeleteGpuClusterRequest;
class GetGpuClusterRequest;
class GpuCluster;
class ListAggregatedGpuClustersRequest;
class ListGpuClustersRequest;
class ListGpuClustersResponse;
class ListOperationsByParentRequest;
class UpdateGpuClusterRequest;
}  // namespace tarvix::compute::v1

namespace tarvix::services::compute::v1 {

namespace pb = ::tarvix::compute::v1;

// Passed to the client base on construction. The RPC paths in the source spell the same name out
// again, so a change here doesn't reach them.
inline constexpr const char* kGpuClusterServiceID = "tarvix.compute.v1.GpuClusterService";

// Requests are taken by reference: an empty parent may be filled in place
// from the profile. Errors come back unchanged.
class GpuClusterService : public OperationReader {
 public:
  // Lets an owner delete a client through a pointer to this interface.
  virtual ~GpuClusterService() = default;
  // The request is a non-const reference, so a temporary won't bind: build it in a variable first.
  // The defaults for opts stand here and not on the overrides, so they apply to calls made through
  // this interface.
  virtual Result<pb::GpuCluster> Get(const Context& ctx, pb::GetGpuClusterRequest& request,
                                     const pipeline::CallOptions& opts = {}) = 0;
  virtual Result<pb::GpuCluster> GetByName(const Context& ctx, ::tarvix::common::v1::GetByNameRequest& request,
                                           const pipeline::CallOptions& opts = {}) = 0;
  // Gives one response per call. A caller who wants the further pages must ask for them, or use
  // Filter.
  virtual Result<pb::ListGpuClustersResponse> List(const Context& ctx, pb::ListGpuClustersRequest& request,
                                                   const pipeline::CallOptions& opts = {}) = 0;
  // Every item of every page of List, fetched as the walk needs them.
  virtual Seq<pb::GpuCluster> Filter(const Context& ctx, const pb::ListGpuClustersRequest& request,
                                     const pipeline::CallOptions& opts = {}) = 0;
  virtual Result<pb::ListGpuClustersResponse> ListAggregated(const Context& ctx,
                                                             pb::ListAggregatedGpuClustersRequest& request,
                                                             const pipeline::CallOptions& opts = {}) = 0;
  // Success yields an operation to follow, not the cluster. Update and Delete have the same shape.
  virtual Result<std::shared_ptr<operations::Operation>> Create(const Context& ctx,
                                                                pb::CreateGpuClusterRequest& request,
                                                                const pipeline::CallOptions& opts = {}) = 0;
  virtual Result<std::shared_ptr<operations::Operation>> Update(const Context& ctx,
                                                                pb::UpdateGpuClusterRequest& request,
                                                                const pipeline::CallOptions& opts = {}) = 0;
  virtual Result<std::shared_ptr<operations::Operation>> Delete(const Context& ctx,
                                                                pb::DeleteGpuClusterRequest& request,
                                                                const pipeline::CallOptions& opts = {}) = 0;
  virtual Result<::tarvix::common::v1::ListOperationsResponse> ListOperationsByParent(
      const Context& ctx, pb::ListOperationsByParentRequest& request, const pipeline::CallOptions& opts = {}) = 0;
};

}  // namespace tarvix::services::compute::v1
