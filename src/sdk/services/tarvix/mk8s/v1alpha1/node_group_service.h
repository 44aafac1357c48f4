// The SDK client of the deprecated tarvix.mk8s.v1alpha1.NodeGroupService.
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
class CreateNodeGroupRequest;
class DeleteNodeGroupRequest;
class GetNodeGroupByNameRequest;
class GetNodeGroupRequest;
class ListNodeGroupsRequest;
class ListNodeGroupsResponse;
class NodeGroup;
class UpdateNodeGroupRequest;
class UpgradeNodeGroupRequest;
}  // namespace tarvix::mk8s::v1alpha1

namespace tarvix::services::mk8s::v1alpha1 {

namespace pb = ::tarvix::mk8s::v1alpha1;

inline constexpr const char* kNodeGroupServiceID = "tarvix.mk8s.v1alpha1.NodeGroupService";

// Requests are taken by reference: an empty parent may be filled in place
// from the profile (GetByName, List and Create accept only a cluster ID
// there, so a profile's project ID is not used). Errors come back unchanged.
class NodeGroupService : public OperationReader {
 public:
  virtual ~NodeGroupService() = default;
  virtual Result<std::shared_ptr<alphaops::Operation>> Create(const Context& ctx, pb::CreateNodeGroupRequest& request,
                                                              const pipeline::CallOptions& opts = {}) = 0;
  virtual Result<std::shared_ptr<alphaops::Operation>> Delete(const Context& ctx, pb::DeleteNodeGroupRequest& request,
                                                              const pipeline::CallOptions& opts = {}) = 0;
  // Every item of every page of List, fetched as the walk needs them.
  virtual Seq<pb::NodeGroup> Filter(const Context& ctx, const pb::ListNodeGroupsRequest& request,
                                    const pipeline::CallOptions& opts = {}) = 0;
  virtual Result<pb::NodeGroup> Get(const Context& ctx, pb::GetNodeGroupRequest& request,
                                    const pipeline::CallOptions& opts = {}) = 0;
  virtual Result<pb::NodeGroup> GetByName(const Context& ctx, pb::GetNodeGroupByNameRequest& request,
                                          const pipeline::CallOptions& opts = {}) = 0;
  virtual Result<pb::ListNodeGroupsResponse> List(const Context& ctx, pb::ListNodeGroupsRequest& request,
                                                  const pipeline::CallOptions& opts = {}) = 0;
  // Sends the request's own reset mask unless ctx already carries one.
  virtual Result<std::shared_ptr<alphaops::Operation>> Update(const Context& ctx, pb::UpdateNodeGroupRequest& request,
                                                              const pipeline::CallOptions& opts = {}) = 0;
  virtual Result<std::shared_ptr<alphaops::Operation>> Upgrade(const Context& ctx,
                                                               pb::UpgradeNodeGroupRequest& request,
                                                               const pipeline::CallOptions& opts = {}) = 0;
};

}  // namespace tarvix::services::mk8s::v1alpha1
