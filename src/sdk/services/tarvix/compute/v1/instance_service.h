// The SDK client of tarvix.compute.v1.InstanceService. Messages are the schema's
// (tarvix/compute/v1/*.pb.h); include those where the calls are made.
#pragma once

#include <memory>

#include "base/context/context.h"
#include "base/errors/errors.h"
#include "sdk/pipeline/call.h"
#include "sdk/services/paging.h"
#include "sdk/services/tarvix/compute/client_base.h"

namespace tarvix::common::v1 {
// Named by the methods below as parameter or result, for which a declaration is enough.
class GetByNameRequest;
class ListOperationsResponse;
}  // namespace tarvix::common::v1
namespace tarvix::compute::v1 {
// BatchGetRequest and BatchGetResponse carry no resource name, though they sit in the compute
// package beside the messages of the other services. Check that before adding another batch call.
class BatchGetRequest;
class BatchGetResponse;
class CreateInstanceRequest;
class DeleteInstanceRequest;
class GetInstanceRequest;
class Instance;
class ListAggregatedInstancesRequest;
class ListInstancesByNVLInstanceGroupRequest;
class ListInstancesRequest;
class ListInstancesResponse;
// Also declared in the GPU cluster and image headers. Repeating a class declaration is legal, so
// these headers can be included together in any order.
class ListOperationsByParentRequest;
class StartInstanceRequest;
class StopInstanceRequest;
class UpdateInstanceRequest;
}  // namespace tarvix::compute::v1

namespace tarvix::services::compute::v1 {

namespace pb = ::tarvix::compute::v1;

// The full schema name, package included. It matches the part between the slashes in this
// service's RPC paths.
inline constexpr const char* kInstanceServiceID = "tarvix.compute.v1.InstanceService";

// Requests are taken by reference: an empty parent may be filled in place
// from the profile. Errors come back unchanged.
class InstanceService : public OperationReader {
 public:
  // Needed so that deleting through an InstanceService pointer also runs the implementation's
  // destructor.
  virtual ~InstanceService() = default;
  // A missing opts means default-constructed CallOptions. An override called on its own type would
  // not have this default, as default arguments follow the static type.
  virtual Result<pb::Instance> Get(const Context& ctx, pb::GetInstanceRequest& request,
                                   const pipeline::CallOptions& opts = {}) = 0;
  virtual Result<pb::Instance> GetByName(const Context& ctx, ::tarvix::common::v1::GetByNameRequest& request,
                                         const pipeline::CallOptions& opts = {}) = 0;
  // Prefer this to a loop over Get when several instances are wanted: it is one call. The result
  // is a BatchGetResponse, not a list response.
  virtual Result<pb::BatchGetResponse> BatchGet(const Context& ctx, pb::BatchGetRequest& request,
                                                const pipeline::CallOptions& opts = {}) = 0;
  // The caller's request may come back with its parent filled in. Filter, which takes it as const,
  // is the choice when the request must stay untouched.
  virtual Result<pb::ListInstancesResponse> List(const Context& ctx, pb::ListInstancesRequest& request,
                                                 const pipeline::CallOptions& opts = {}) = 0;
  // Every item of every page of List, fetched as the walk needs them.
  virtual Seq<pb::Instance> Filter(const Context& ctx, const pb::ListInstancesRequest& request,
                                   const pipeline::CallOptions& opts = {}) = 0;
  virtual Result<pb::ListInstancesResponse> ListAggregated(const Context& ctx,
                                                           pb::ListAggregatedInstancesRequest& request,
                                                           const pipeline::CallOptions& opts = {}) = 0;
  // Returns ListInstancesResponse, so the result can be handled by the same code as that of List.
  virtual Result<pb::ListInstancesResponse> ListInstancesByNVLInstanceGroup(
      const Context& ctx, pb::ListInstancesByNVLInstanceGroupRequest& request,
      const pipeline::CallOptions& opts = {}) = 0;
  // This and the four methods after it return a shared handle, which several holders may keep. The
  // handle's type must be complete before its members are used.
  virtual Result<std::shared_ptr<operations::Operation>> Create(const Context& ctx, pb::CreateInstanceRequest& request,
                                                                const pipeline::CallOptions& opts = {}) = 0;
  virtual Result<std::shared_ptr<operations::Operation>> Update(const Context& ctx, pb::UpdateInstanceRequest& request,
                                                                const pipeline::CallOptions& opts = {}) = 0;
  virtual Result<std::shared_ptr<operations::Operation>> Delete(const Context& ctx, pb::DeleteInstanceRequest& request,
                                                                const pipeline::CallOptions& opts = {}) = 0;
  // Start and Stop have separate request types, so one can't be passed for the other by mistake.
  virtual Result<std::shared_ptr<operations::Operation>> Start(const Context& ctx, pb::StartInstanceRequest& request,
                                                               const pipeline::CallOptions& opts = {}) = 0;
  virtual Result<std::shared_ptr<operations::Operation>> Stop(const Context& ctx, pb::StopInstanceRequest& request,
                                                              const pipeline::CallOptions& opts = {}) = 0;
  virtual Result<::tarvix::common::v1::ListOperationsResponse> ListOperationsByParent(
      const Context& ctx, pb::ListOperationsByParentRequest& request, const pipeline::CallOptions& opts = {}) = 0;
};

}  // namespace tarvix::services::compute::v1
