// The SDK client of tarvix.mk8s.v1.NodeGroupService. Messages are the schema's
// (tarvix/mk8s/v1/*.pb.h); include those where the calls are made.
#pragma once

#include <memory>

#include "base/context/context.h"
#include "base/errors/errors.h"
#include "sdk/pipeline/call.h"
#include "sdk/services/paging.h"
#include "sdk/services/tarvix/compute/client_base.h"

namespace tarvix::common::v1 {
class GetByNameRequest;
}  // namespace tarvix::common::v1
namespace tarvix::mk8s::v1 {
class CreateNodeGroupRequest;
class DeleteNodeGroupRequest;
class GetNodeGroupCompatibilityMatrixRequest;
class GetNodeGroupRequest;
class ListNodeGroupsRequest;
class ListNodeGroupsResponse;
class NodeGroup;
class NodeGroupCompatibilityMatrix;
class PreflightCheckNodeGroupRequest;
class PreflightCheckNodeGroupResponse;
class UpdateNodeGroupRequest;
class UpgradeNodeGroupRequest;
}  // namespace tarvix::mk8s::v1

namespace tarvix::services::mk8s::v1 {

namespace pb = ::tarvix::mk8s::v1;

inline constexpr const char* kNodeGroupServiceID = "tarvix.mk8s.v1.NodeGroupService";

// Requests are taken by reference: an empty parent may be filled in place
// from the profile. Errors come back unchanged.
class NodeGroupService : public compute::OperationReader {
 public:
  virtual ~NodeGroupService() = default;
  virtual Result<std::shared_ptr<operations::Operation>> Create(const Context& ctx,
                                                                pb::CreateNodeGroupRequest& request,
                                                                const pipeline::CallOptions& opts = {}) = 0;
  virtual Result<std::shared_ptr<operations::Operation>> Delete(const Context& ctx,
                                                                pb::DeleteNodeGroupRequest& request,
                                                                const pipeline::CallOptions& opts = {}) = 0;
  // Every item of every page of List, fetched as the walk needs them.
  virtual Seq<pb::NodeGroup> Filter(const Context& ctx, const pb::ListNodeGroupsRequest& request,
                                    const pipeline::CallOptions& opts = {}) = 0;
  virtual Result<pb::NodeGroup> Get(const Context& ctx, pb::GetNodeGroupRequest& request,
                                    const pipeline::CallOptions& opts = {}) = 0;
  virtual Result<pb::NodeGroup> GetByName(const Context& ctx, ::tarvix::common::v1::GetByNameRequest& request,
                                          const pipeline::CallOptions& opts = {}) = 0;
  virtual Result<pb::NodeGroupCompatibilityMatrix> GetCompatibilityMatrix(
      const Context& ctx, pb::GetNodeGroupCompatibilityMatrixRequest& request,
      const pipeline::CallOptions& opts = {}) = 0;
  virtual Result<pb::ListNodeGroupsResponse> List(const Context& ctx, pb::ListNodeGroupsRequest& request,
                                                  const pipeline::CallOptions& opts = {}) = 0;
  // The server's check of a proposed change, answered as received. An empty
  // metadata.parent_id is filled like Create's: only with a cluster ID.
  virtual Result<pb::PreflightCheckNodeGroupResponse> PreflightCheck(const Context& ctx,
                                                                     pb::PreflightCheckNodeGroupRequest& request,
                                                                     const pipeline::CallOptions& opts = {}) = 0;
  virtual Result<std::shared_ptr<operations::Operation>> Update(const Context& ctx,
                                                                pb::UpdateNodeGroupRequest& request,
                                                                const pipeline::CallOptions& opts = {}) = 0;
  virtual Result<std::shared_ptr<operations::Operation>> Upgrade(const Context& ctx,
                                                                 pb::UpgradeNodeGroupRequest& request,
                                                                 const pipeline::CallOptions& opts = {}) = 0;
};

}  // namespace tarvix::services::mk8s::v1
