// The SDK client of tarvix.compute.v1.NVLInstanceGroupService. Messages are the schema's
// (tarvix/compute/v1/*.pb.h); include those where the calls are made.
#pragma once

#include <memory>

#include "base/context/context.h"
#include "base/errors/errors.h"
#include "sdk/pipeline/call.h"
#include "sdk/services/paging.h"
#include "sdk/services/tarvix/compute/client_base.h"

namespace tarvix::common::v1 {
// Forward declarations are enough in this header because the messages appear only as references
// and as template arguments of functions that are declared, not defined.
class GetByNameRequest;
}  // namespace tarvix::common::v1
namespace tarvix::compute::v1 {
class CreateNVLInstanceGroupRequest;
class DeleteNVLInstanceGroupRequest;
class GetNVLInstanceGroupRequest;
class ListAggregatedNVLInstanceGroupsRequest;
class ListNVLInstanceGroupsRequest;
class ListNVLInstanceGroupsResponse;
class NVLInstanceGroup;
class UpdateNVLInstanceGroupRequest;
}  // namespace tarvix::compute::v1

namespace tarvix::services::compute::v1 {

namespace pb = ::tarvix::compute::v1;

// The same string stands in the list that ServiceIDs() returns, and that list is what gets
// registered, so the two must stay equal. Being inline, the constant is one object shared by all
// files that include the header.
inline constexpr const char* kNVLInstanceGroupServiceID = "tarvix.compute.v1.NVLInstanceGroupService";

// Requests are taken by reference: an empty parent may be filled in place
// from the profile. Errors come back unchanged.
class NVLInstanceGroupService : public OperationReader {
 public:
  // Lets an implementation be destroyed through a pointer to this interface.
  virtual ~NVLInstanceGroupService() = default;
  // Create, Update and Delete yield a shared operation and not the group itself, so a good Result
  // means that the call was answered with an operation. The default for opts comes from the static
  // type at the call: it applies to calls through this interface even when an override leaves the
  // default out.
  virtual Result<std::shared_ptr<operations::Operation>> Create(const Context& ctx,
                                                                pb::CreateNVLInstanceGroupRequest& request,
                                                                const pipeline::CallOptions& opts = {}) = 0;
  virtual Result<pb::NVLInstanceGroup> Get(const Context& ctx, pb::GetNVLInstanceGroupRequest& request,
                                           const pipeline::CallOptions& opts = {}) = 0;
  // Takes the common request type that PlatformService uses too, while the other methods take
  // types of this service's own schema.
  virtual Result<pb::NVLInstanceGroup> GetByName(const Context& ctx, ::tarvix::common::v1::GetByNameRequest& request,
                                                 const pipeline::CallOptions& opts = {}) = 0;
  // One call gives one response, whose items may be only part of the whole; Filter is the method
  // that goes on through the pages.
  virtual Result<pb::ListNVLInstanceGroupsResponse> List(const Context& ctx, pb::ListNVLInstanceGroupsRequest& request,
                                                         const pipeline::CallOptions& opts = {}) = 0;
  // Every item of every page of List, fetched as the walk needs them.
  virtual Seq<pb::NVLInstanceGroup> Filter(const Context& ctx, const pb::ListNVLInstanceGroupsRequest& request,
                                           const pipeline::CallOptions& opts = {}) = 0;
  // Has a request type of its own but answers with List's response type, so code that reads a List
  // result can read this one as well.
  virtual Result<pb::ListNVLInstanceGroupsResponse> ListAggregated(const Context& ctx,
                                                                   pb::ListAggregatedNVLInstanceGroupsRequest& request,
                                                                   const pipeline::CallOptions& opts = {}) = 0;
  virtual Result<std::shared_ptr<operations::Operation>> Update(const Context& ctx,
                                                                pb::UpdateNVLInstanceGroupRequest& request,
                                                                const pipeline::CallOptions& opts = {}) = 0;
  virtual Result<std::shared_ptr<operations::Operation>> Delete(const Context& ctx,
                                                                pb::DeleteNVLInstanceGroupRequest& request,
                                                                const pipeline::CallOptions& opts = {}) = 0;
};

}  // namespace tarvix::services::compute::v1
