// The SDK client of the deprecated tarvix.mk8s.v1alpha1.ClusterService.
// Messages are the schema's (tarvix/mk8s/v1alpha1/*.pb.h); include those
// where the calls are made.
#pragma once

#include <memory>

#include "base/context/context.h"
#include "base/errors/errors.h"
#include "sdk/pipeline/call.h"
#include "sdk/services/paging.h"
#include "sdk/services/tarvix/mk8s/v1alpha1/operation_reader.h"

namespace tarvix::mk8s::v1alpha1 {
class Cluster;
class CreateClusterRequest;
class DeleteClusterRequest;
class GetClusterByNameRequest;
class GetClusterRequest;
class ListClusterControlPlaneVersionsRequest;
class ListClusterControlPlaneVersionsResponse;
class ListClustersRequest;
class ListClustersResponse;
class UpdateClusterRequest;
}  // namespace tarvix::mk8s::v1alpha1

namespace tarvix::services::mk8s::v1alpha1 {

namespace pb = ::tarvix::mk8s::v1alpha1;

inline constexpr const char* kClusterServiceID = "tarvix.mk8s.v1alpha1.ClusterService";

// Requests are taken by reference: an empty parent may be filled in place
// from the profile (GetByName, List and Create accept only a project ID
// there). Errors come back unchanged.
class ClusterService : public OperationReader {
 public:
  virtual ~ClusterService() = default;
  virtual Result<std::shared_ptr<alphaops::Operation>> Create(const Context& ctx, pb::CreateClusterRequest& request,
                                                              const pipeline::CallOptions& opts = {}) = 0;
  virtual Result<std::shared_ptr<alphaops::Operation>> Delete(const Context& ctx, pb::DeleteClusterRequest& request,
                                                              const pipeline::CallOptions& opts = {}) = 0;
  // Every item of every page of List, fetched as the walk needs them.
  virtual Seq<pb::Cluster> Filter(const Context& ctx, const pb::ListClustersRequest& request,
                                  const pipeline::CallOptions& opts = {}) = 0;
  virtual Result<pb::Cluster> Get(const Context& ctx, pb::GetClusterRequest& request,
                                  const pipeline::CallOptions& opts = {}) = 0;
  virtual Result<pb::Cluster> GetByName(const Context& ctx, pb::GetClusterByNameRequest& request,
                                        const pipeline::CallOptions& opts = {}) = 0;
  virtual Result<pb::ListClustersResponse> List(const Context& ctx, pb::ListClustersRequest& request,
                                                const pipeline::CallOptions& opts = {}) = 0;
  virtual Result<pb::ListClusterControlPlaneVersionsResponse> ListControlPlaneVersions(
      const Context& ctx, pb::ListClusterControlPlaneVersionsRequest& request,
      const pipeline::CallOptions& opts = {}) = 0;
  // Sends the request's own reset mask unless ctx already carries one.
  virtual Result<std::shared_ptr<alphaops::Operation>> Update(const Context& ctx, pb::UpdateClusterRequest& request,
                                                              const pipeline::CallOptions& opts = {}) = 0;
};

}  // namespace tarvix::services::mk8s::v1alpha1
