// The SDK client of tarvix.mk8s.v1.ClusterService. Messages are the schema's
// (tarvix/mk8s/v1/*.pb.h); include those where the calls are made.
#pragma once

#include <memory>

#include "base/context/context.h"
#include "base/errors/errors.h"
#include "sdk/pipeline/call.h"
#include "sdk/services/paging.h"
#include "sdk/services/tarvix/compute/client_base.h"

namespace tarvix::common::v1 {
// A forward declaration is enough because the signatures below use messages only by reference or
// as template arguments. This keeps the large generated headers out of everything that includes
// this one.
class GetByNameRequest;
}  // namespace tarvix::common::v1
namespace tarvix::mk8s::v1 {
// A message that appears in a new signature below needs its own line here, or this header stops
// compiling on its own.
class Cluster;
class ClusterUpgradeChecks;
class CreateClusterRequest;
class DeleteClusterRequest;
class GetClusterRequest;
class GetClusterUpgradeChecksRequest;
class ListAggregatedClustersRequest;
class ListClusterControlPlaneVersionsRequest;
class ListClusterControlPlaneVersionsResponse;
class ListClustersRequest;
class ListClustersResponse;
class UpdateClusterRequest;
}  // namespace tarvix::mk8s::v1

namespace tarvix::services::mk8s::v1 {

namespace pb = ::tarvix::mk8s::v1;

// Serves as the key for resolving the address, and equals the middle part of the method paths: "/"
// + ID + "/Create" is the path of Create. Being inline, it is one object across all files that
// include it.
inline constexpr const char* kClusterServiceID = "tarvix.mk8s.v1.ClusterService";

// Requests are taken by reference: an empty parent may be filled in place
// from the profile. Errors come back unchanged.
class ClusterService : public compute::OperationReader {
 public:
  virtual ~ClusterService() = default;
  // The default for opts belongs to this interface; the implementing class declares none. Calls
  // that leave out opts therefore have to go through a ClusterService pointer or reference, which
  // is what Services::Cluster returns.
  virtual Result<std::shared_ptr<operations::Operation>> Create(const Context& ctx, pb::CreateClusterRequest& request,
                                                                const pipeline::CallOptions& opts = {}) = 0;
  virtual Result<std::shared_ptr<operations::Operation>> Delete(const Context& ctx, pb::DeleteClusterRequest& request,
                                                                const pipeline::CallOptions& opts = {}) = 0;
  // Every item of every page of List, fetched as the walk needs them.
  virtual Seq<pb::Cluster> Filter(const Context& ctx, const pb::ListClustersRequest& request,
                                  const pipeline::CallOptions& opts = {}) = 0;
  virtual Result<pb::Cluster> Get(const Context& ctx, pb::GetClusterRequest& request,
                                  const pipeline::CallOptions& opts = {}) = 0;
  // The request comes from the common schema, not the mk8s one, and is the same type that the node
  // group client takes.
  virtual Result<pb::Cluster> GetByName(const Context& ctx, ::tarvix::common::v1::GetByNameRequest& request,
                                        const pipeline::CallOptions& opts = {}) = 0;
  virtual Result<pb::ClusterUpgradeChecks> GetUpgradeChecks(const Context& ctx,
                                                            pb::GetClusterUpgradeChecksRequest& request,
                                                            const pipeline::CallOptions& opts = {}) = 0;
  // Answers a single page and may write the parent into the request. Filter takes the request as
  // const and goes on through the remaining pages.
  virtual Result<pb::ListClustersResponse> List(const Context& ctx, pb::ListClustersRequest& request,
                                                const pipeline::CallOptions& opts = {}) = 0;
  // Returns the same message as List, so code that reads a page of one can read a page of the
  // other.
  virtual Result<pb::ListClustersResponse> ListAggregated(const Context& ctx,
                                                          pb::ListAggregatedClustersRequest& request,
                                                          const pipeline::CallOptions& opts = {}) = 0;
  virtual Result<pb::ListClusterControlPlaneVersionsResponse> ListControlPlaneVersions(
      const Context& ctx, pb::ListClusterControlPlaneVersionsRequest& request,
      const pipeline::CallOptions& opts = {}) = 0;
  virtual Result<std::shared_ptr<operations::Operation>> Update(const Context& ctx, pb::UpdateClusterRequest& request,
                                                                const pipeline::CallOptions& opts = {}) = 0;
};

}  // namespace tarvix::services::mk8s::v1
