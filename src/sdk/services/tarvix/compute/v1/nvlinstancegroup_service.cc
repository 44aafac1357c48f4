/*
 * Implements the client for NVL instance groups. A caller obtains it from
 * Services::NVLInstanceGroup, and each method then forwards one typed request, with its RPC path,
 * to the inherited client_. Reads return messages, Create, Update and Delete return operation
 * handles, and Filter walks the results of List. Errors are passed on without being wrapped.
 */
#include "sdk/services/tarvix/compute/v1/nvlinstancegroup_service.h"

#include "sdk/operations/operation.h"
#include "sdk/services/tarvix/compute/v1/services.h"
#include "tarvix/common/v1/metadata.pb.h"
#include "tarvix/common/v1/operation.pb.h"
#include "tarvix/compute/v1/nvlinstancegroup.pb.h"
#include "tarvix/compute/v1/nvlinstancegroup_service.pb.h"

namespace tarvix::services::compute::v1 {
namespace {

// The lower-case first letter is all that sets this class apart from the interface
// NVLInstanceGroupService. It is visible in this source only.
class nVLInstanceGroupService : public clientWithOperations<NVLInstanceGroupService> {
 public:
  // After the move the sdk parameter is empty, so any code added to the body must not use it.
  explicit nVLInstanceGroupService(std::shared_ptr<iface::SDK> sdk)
      : clientWithOperations(std::move(sdk), kNVLInstanceGroupServiceID) {}

  Result<std::shared_ptr<operations::Operation>> Create(const Context& ctx, pb::CreateNVLInstanceGroupRequest& request,
                                                        const pipeline::CallOptions& opts) override {
    // The handle stands for the work of creating the group. To read the group itself, use Get or
    // GetByName.
    return client_.InvokeOperation(ctx, "/tarvix.compute.v1.NVLInstanceGroupService/Create", request, opts);
  }

  Result<pb::NVLInstanceGroup> Get(const Context& ctx, pb::GetNVLInstanceGroupRequest& request,
                                   const pipeline::CallOptions& opts) override {
    return client_.Invoke<pb::GetNVLInstanceGroupRequest, pb::NVLInstanceGroup>(
        ctx, "/tarvix.compute.v1.NVLInstanceGroupService/Get", request, opts);
  }

  Result<pb::NVLInstanceGroup> GetByName(const Context& ctx, ::tarvix::common::v1::GetByNameRequest& request,
                                         const pipeline::CallOptions& opts) override {
    // The common request type needs the leading :: because a plain common:: would be looked up
    // from inside tarvix::services first.
    return client_.Invoke<::tarvix::common::v1::GetByNameRequest, pb::NVLInstanceGroup>(
        ctx, "/tarvix.compute.v1.NVLInstanceGroupService/GetByName", request, opts);
  }

  Result<pb::ListNVLInstanceGroupsResponse> List(const Context& ctx, pb::ListNVLInstanceGroupsRequest& request,
                                                 const pipeline::CallOptions& opts) override {
    return client_.Invoke<pb::ListNVLInstanceGroupsRequest, pb::ListNVLInstanceGroupsResponse>(
        ctx, "/tarvix.compute.v1.NVLInstanceGroupService/List", request, opts);
  }

  Seq<pb::NVLInstanceGroup> Filter(const Context& ctx, const pb::ListNVLInstanceGroupsRequest& request,
                                   const pipeline::CallOptions& opts) override {
    // The first type is what is sent and the second is what each page comes back as; the caller
    // sees neither pages nor responses, just groups.
    return client_.Filter<pb::ListNVLInstanceGroupsRequest, pb::ListNVLInstanceGroupsResponse>(
        ctx, "/tarvix.compute.v1.NVLInstanceGroupService/List", request, opts);
  }

  Result<pb::ListNVLInstanceGroupsResponse> ListAggregated(const Context& ctx,
                                                           pb::ListAggregatedNVLInstanceGroupsRequest& request,
                                                           const pipeline::CallOptions& opts) override {
    // The response type is that of List, while the request type is not, so both template arguments
    // must be given with care.
    return client_.Invoke<pb::ListAggregatedNVLInstanceGroupsRequest, pb::ListNVLInstanceGroupsResponse>(
        ctx, "/tarvix.compute.v1.NVLInstanceGroupService/ListAggregated", request, opts);
  }

  Result<std::shared_ptr<operations::Operation>> Update(const Context& ctx, pb::UpdateNVLInstanceGroupRequest& request,
                                                        const pipeline::CallOptions& opts) override {
    // The request is passed on as the caller built it; this method doesn't look at which fields
    // are set.
    return client_.InvokeOperation(ctx, "/tarvix.compute.v1.NVLInstanceGroupService/Update", request, opts);
  }

  Result<std::shared_ptr<operations::Operation>> Delete(const Context& ctx, pb::DeleteNVLInstanceGroupRequest& request,
                                                        const pipeline::CallOptions& opts) override {
    // Returns a handle even though there is no group left to return, so the caller can still find
    // out how the deletion ended.
    return client_.InvokeOperation(ctx, "/tarvix.compute.v1.NVLInstanceGroupService/Delete", request, opts);
  }
};

}  // namespace

std::shared_ptr<NVLInstanceGroupService> Services::NVLInstanceGroup() const {
  // Converts the concrete pointer to one of the interface type. The client lives as long as some
  // caller holds it, independent of the Services object.
  return std::make_shared<nVLInstanceGroupService>(sdk_);
}

}  // namespace tarvix::services::compute::v1
