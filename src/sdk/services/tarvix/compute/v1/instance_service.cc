/*
 * Implements the instance client, mapping typed C++ calls to the RPC paths of InstanceService.
 * Control runs from Services::Instance, which builds the client around the shared SDK, to a method
 * here, and on to the inherited client_. Queries come back as messages, while calls that change an
 * instance, starting and stopping included, come back as operation handles. The methods hold no
 * state between calls, so no order among them is imposed here. Whether a given change is allowed
 * is not decided in this code.
 */
#include "sdk/services/tarvix/compute/v1/instance_service.h"

#include "sdk/operations/operation.h"
#include "sdk/services/tarvix/compute/v1/services.h"
#include "tarvix/common/v1/metadata.pb.h"
#include "tarvix/common/v1/operation.pb.h"
#include "tarvix/common/v1/operation_service.pb.h"
#include "tarvix/compute/v1/instance.pb.h"
#include "tarvix/compute/v1/instance_service.pb.h"
#include "tarvix/compute/v1/operation_service.pb.h"

namespace tarvix::services::compute::v1 {
namespace {

// InstanceService is the template argument, so the base is what derives from the interface and
// this class overrides its methods from one level below. The base isn't a dependent type here,
// which is why client_ can be named without this->.
class instanceService : public clientWithOperations<InstanceService> {
 public:
  // The base is named without its template argument, which works because the class name is
  // injected into its own scope.
  explicit instanceService(std::shared_ptr<iface::SDK> sdk)
      : clientWithOperations(std::move(sdk), kInstanceServiceID) {}

  Result<pb::Instance> Get(const Context& ctx, pb::GetInstanceRequest& request,
                           const pipeline::CallOptions& opts) override {
    return client_.Invoke<pb::GetInstanceRequest, pb::Instance>(ctx, "/tarvix.compute.v1.InstanceService/Get", request,
                                                                opts);
  }

  Result<pb::Instance> GetByName(const Context& ctx, ::tarvix::common::v1::GetByNameRequest& request,
                                 const pipeline::CallOptions& opts) override {
    // GetByNameRequest is common to several services, so nothing in it is tied to instances. The
    // path and the pb::Instance response type make the call specific.
    return client_.Invoke<::tarvix::common::v1::GetByNameRequest, pb::Instance>(
        ctx, "/tarvix.compute.v1.InstanceService/GetByName", request, opts);
  }

  Result<pb::BatchGetResponse> BatchGet(const Context& ctx, pb::BatchGetRequest& request,
                                        const pipeline::CallOptions& opts) override {
    // Sends the whole batch as one call. There is one Result for all of it, so a failed call
    // yields no instances at all, and anything to be said about single entries has to be in
    // BatchGetResponse.
    return client_.Invoke<pb::BatchGetRequest, pb::BatchGetResponse>(ctx, "/tarvix.compute.v1.InstanceService/BatchGet",
                                                                     request, opts);
  }

  Result<pb::ListInstancesResponse> List(const Context& ctx, pb::ListInstancesRequest& request,
                                         const pipeline::CallOptions& opts) override {
    return client_.Invoke<pb::ListInstancesRequest, pb::ListInstancesResponse>(
        ctx, "/tarvix.compute.v1.InstanceService/List", request, opts);
  }

  Seq<pb::Instance> Filter(const Context& ctx, const pb::ListInstancesRequest& request,
                           const pipeline::CallOptions& opts) override {
    // Shares the List path, so a change to that path must be made in both places. Unlike List, it
    // takes the request as const and leaves the caller's copy as it was.
    return client_.Filter<pb::ListInstancesRequest, pb::ListInstancesResponse>(
        ctx, "/tarvix.compute.v1.InstanceService/List", request, opts);
  }

  Result<pb::ListInstancesResponse> ListAggregated(const Context& ctx, pb::ListAggregatedInstancesRequest& request,
                                                   const pipeline::CallOptions& opts) override {
    return client_.Invoke<pb::ListAggregatedInstancesRequest, pb::ListInstancesResponse>(
        ctx, "/tarvix.compute.v1.InstanceService/ListAggregated", request, opts);
  }

  Result<pb::ListInstancesResponse> ListInstancesByNVLInstanceGroup(const Context& ctx,
                                                                    pb::ListInstancesByNVLInstanceGroupRequest& request,
                                                                    const pipeline::CallOptions& opts) override {
    // Looks up instances by group, yet belongs to InstanceService and not to the group's own
    // service, so the path starts with the former. The answer is the usual instance list.
    return client_.Invoke<pb::ListInstancesByNVLInstanceGroupRequest, pb::ListInstancesResponse>(
        ctx, "/tarvix.compute.v1.InstanceService/ListInstancesByNVLInstanceGroup", request, opts);
  }

  Result<std::shared_ptr<operations::Operation>> Create(const Context& ctx, pb::CreateInstanceRequest& request,
                                                        const pipeline::CallOptions& opts) override {
    // An error here means that no operation handle was obtained. With a handle, the outcome of the
    // work is read from the operation.
    return client_.InvokeOperation(ctx, "/tarvix.compute.v1.InstanceService/Create", request, opts);
  }

  Result<std::shared_ptr<operations::Operation>> Update(const Context& ctx, pb::UpdateInstanceRequest& request,
                                                        const pipeline::CallOptions& opts) override {
    return client_.InvokeOperation(ctx, "/tarvix.compute.v1.InstanceService/Update", request, opts);
  }

  Result<std::shared_ptr<operations::Operation>> Delete(const Context& ctx, pb::DeleteInstanceRequest& request,
                                                        const pipeline::CallOptions& opts) override {
    return client_.InvokeOperation(ctx, "/tarvix.compute.v1.InstanceService/Delete", request, opts);
  }

  Result<std::shared_ptr<operations::Operation>> Start(const Context& ctx, pb::StartInstanceRequest& request,
                                                       const pipeline::CallOptions& opts) override {
    // Goes through InvokeOperation like Create, so a successful return is not by itself a sign
    // that the instance is running.
    return client_.InvokeOperation(ctx, "/tarvix.compute.v1.InstanceService/Start", request, opts);
  }

  Result<std::shared_ptr<operations::Operation>> Stop(const Context& ctx, pb::StopInstanceRequest& request,
                                                      const pipeline::CallOptions& opts) override {
    // As with Start, the caller must look to the operation to learn how the stop went.
    return client_.InvokeOperation(ctx, "/tarvix.compute.v1.InstanceService/Stop", request, opts);
  }

  Result<::tarvix::common::v1::ListOperationsResponse> ListOperationsByParent(
      const Context& ctx, pb::ListOperationsByParentRequest& request, const pipeline::CallOptions& opts) override {
    // The one method here that deals with operations yet uses Invoke: it returns a plain list
    // message, not handles to follow.
    return client_.Invoke<pb::ListOperationsByParentRequest, ::tarvix::common::v1::ListOperationsResponse>(
        ctx, "/tarvix.compute.v1.InstanceService/ListOperationsByParent", request, opts);
  }
};

}  // namespace

// A const method can hand sdk_ on because the constructor takes its own copy of the pointer. A
// client therefore stays usable after the Services object is gone.
std::shared_ptr<InstanceService> Services::Instance() const { return std::make_shared<instanceService>(sdk_); }

}  // namespace tarvix::services::compute::v1
