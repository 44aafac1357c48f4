/*
 * Implements the disk client by handing each request to client_ together with the full gRPC method
 * path. Reads give back a response message, changes give back an operation handle, and Filter
 * gives a sequence of disks drawn from List. The concrete class is local to this file, so callers
 * reach it through Services::Disk() and see only the DiskService interface. The methods do no
 * checks of their own and return what client_ returns, errors included.
 */
#include "sdk/services/tarvix/compute/v1/disk_service.h"

#include "sdk/operations/operation.h"
#include "sdk/services/tarvix/compute/v1/services.h"
#include "tarvix/common/v1/metadata.pb.h"
#include "tarvix/common/v1/operation.pb.h"
#include "tarvix/common/v1/operation_service.pb.h"
#include "tarvix/compute/v1/disk.pb.h"
#include "tarvix/compute/v1/disk_service.pb.h"
#include "tarvix/compute/v1/operation_service.pb.h"

namespace tarvix::services::compute::v1 {
namespace {

// The overrides compile only because the base template derives from DiskService. The base also
// holds client_ and has to supply any pure method of OperationReader, or make_shared could not
// build this class.
class diskService : public clientWithOperations<DiskService> {
 public:
  // The ID is the same service name that the method paths below spell out, so the two must change
  // together.
  explicit diskService(std::shared_ptr<iface::SDK> sdk) : clientWithOperations(std::move(sdk), kDiskServiceID) {}

  Result<pb::Disk> Get(const Context& ctx, pb::GetDiskRequest& request, const pipeline::CallOptions& opts) override {
    return client_.Invoke<pb::GetDiskRequest, pb::Disk>(ctx, "/tarvix.compute.v1.DiskService/Get", request, opts);
  }

  // The lookup request is the common one, not a disk message; the template arguments say that a
  // Disk comes back.
  Result<pb::Disk> GetByName(const Context& ctx, ::tarvix::common::v1::GetByNameRequest& request,
                             const pipeline::CallOptions& opts) override {
    return client_.Invoke<::tarvix::common::v1::GetByNameRequest, pb::Disk>(
        ctx, "/tarvix.compute.v1.DiskService/GetByName", request, opts);
  }

  Result<pb::ListDisksResponse> List(const Context& ctx, pb::ListDisksRequest& request,
                                     const pipeline::CallOptions& opts) override {
    return client_.Invoke<pb::ListDisksRequest, pb::ListDisksResponse>(ctx, "/tarvix.compute.v1.DiskService/List",
                                                                       request, opts);
  }

  // Uses the List path, as the walk is built from List calls. Two pages of 3 and 2 disks come out
  // as one sequence of 5. The response type is named for the pages, though the caller sees single
  // disks.
  Seq<pb::Disk> Filter(const Context& ctx, const pb::ListDisksRequest& request,
                       const pipeline::CallOptions& opts) override {
    return client_.Filter<pb::ListDisksRequest, pb::ListDisksResponse>(ctx, "/tarvix.compute.v1.DiskService/List",
                                                                       request, opts);
  }

  // Has its own request type but shares the response type of List, so code that reads one result
  // can read the other.
  Result<pb::ListDisksResponse> ListAggregated(const Context& ctx, pb::ListAggregatedDisksRequest& request,
                                               const pipeline::CallOptions& opts) override {
    return client_.Invoke<pb::ListAggregatedDisksRequest, pb::ListDisksResponse>(
        ctx, "/tarvix.compute.v1.DiskService/ListAggregated", request, opts);
  }

  // An ok result holds an operation to follow, not the new disk itself.
  Result<std::shared_ptr<operations::Operation>> Create(const Context& ctx, pb::CreateDiskRequest& request,
                                                        const pipeline::CallOptions& opts) override {
    return client_.InvokeOperation(ctx, "/tarvix.compute.v1.DiskService/Create", request, opts);
  }

  Result<std::shared_ptr<operations::Operation>> Update(const Context& ctx, pb::UpdateDiskRequest& request,
                                                        const pipeline::CallOptions& opts) override {
    return client_.InvokeOperation(ctx, "/tarvix.compute.v1.DiskService/Update", request, opts);
  }

  Result<std::shared_ptr<operations::Operation>> Delete(const Context& ctx, pb::DeleteDiskRequest& request,
                                                        const pipeline::CallOptions& opts) override {
    return client_.InvokeOperation(ctx, "/tarvix.compute.v1.DiskService/Delete", request, opts);
  }

  // The request type belongs to the compute package and the response type to the common one.
  Result<::tarvix::common::v1::ListOperationsResponse> ListOperationsByParent(
      const Context& ctx, pb::ListOperationsByParentRequest& request, const pipeline::CallOptions& opts) override {
    return client_.Invoke<pb::ListOperationsByParentRequest, ::tarvix::common::v1::ListOperationsResponse>(
        ctx, "/tarvix.compute.v1.DiskService/ListOperationsByParent", request, opts);
  }
};

}  // namespace

// Each call builds a new client that shares ownership of the SDK, so the client can outlive the
// Services object that made it.
std::shared_ptr<DiskService> Services::Disk() const { return std::make_shared<diskService>(sdk_); }

}  // namespace tarvix::services::compute::v1
