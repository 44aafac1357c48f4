/*
 * Implements the disk snapshot client as a thin layer over client_: each method picks the message
 * types and the gRPC path, and client_ does the call. Reads return messages, while create, update
 * and delete go through InvokeOperation and return an operation handle. Filter reuses the List
 * path to produce single snapshots. Callers get the class from Services::DiskSnapshot() as the
 * abstract interface, since the class itself is visible only in this file.
 */
#include "sdk/services/tarvix/compute/v1/disk_snapshot_service.h"

#include "sdk/operations/operation.h"
#include "sdk/services/tarvix/compute/v1/services.h"
#include "tarvix/common/v1/metadata.pb.h"
#include "tarvix/common/v1/operation.pb.h"
#include "tarvix/compute/v1/disk_snapshot.pb.h"
#include "tarvix/compute/v1/disk_snapshot_service.pb.h"

namespace tarvix::services::compute::v1 {
namespace {

// client_ comes from the base template, which also derives from the interface named in its
// argument; that is what gives the overrides below something to override.
class diskSnapshotService : public clientWithOperations<DiskSnapshotService> {
 public:
  // Takes the SDK pointer by value and moves it on, so building a client costs one shared_ptr copy
  // at most. The ID must name the same service as the paths below.
  explicit diskSnapshotService(std::shared_ptr<iface::SDK> sdk)
      : clientWithOperations(std::move(sdk), kDiskSnapshotServiceID) {}

  // The path has the form /package.Service/Method. It is a plain string, so a misspelling compiles
  // and shows only when the call is made.
  Result<pb::DiskSnapshot> Get(const Context& ctx, pb::GetDiskSnapshotRequest& request,
                               const pipeline::CallOptions& opts) override {
    return client_.Invoke<pb::GetDiskSnapshotRequest, pb::DiskSnapshot>(
        ctx, "/tarvix.compute.v1.DiskSnapshotService/Get", request, opts);
  }

  // Only the request is shared with other services; the path decides that the name is looked up
  // among snapshots.
  Result<pb::DiskSnapshot> GetByName(const Context& ctx, ::tarvix::common::v1::GetByNameRequest& request,
                                     const pipeline::CallOptions& opts) override {
    return client_.Invoke<::tarvix::common::v1::GetByNameRequest, pb::DiskSnapshot>(
        ctx, "/tarvix.compute.v1.DiskSnapshotService/GetByName", request, opts);
  }

  Result<pb::ListDiskSnapshotsResponse> List(const Context& ctx, pb::ListDiskSnapshotsRequest& request,
                                             const pipeline::CallOptions& opts) override {
    return client_.Invoke<pb::ListDiskSnapshotsRequest, pb::ListDiskSnapshotsResponse>(
        ctx, "/tarvix.compute.v1.DiskSnapshotService/List", request, opts);
  }

  // The request is const here, unlike in List, so the caller's message stays as it was and can be
  // used for another walk.
  Seq<pb::DiskSnapshot> Filter(const Context& ctx, const pb::ListDiskSnapshotsRequest& request,
                               const pipeline::CallOptions& opts) override {
    return client_.Filter<pb::ListDiskSnapshotsRequest, pb::ListDiskSnapshotsResponse>(
        ctx, "/tarvix.compute.v1.DiskSnapshotService/List", request, opts);
  }

  // Answers with the List response type although the request type is different.
  Result<pb::ListDiskSnapshotsResponse> ListAggregated(const Context& ctx,
                                                       pb::ListAggregatedDiskSnapshotsRequest& request,
                                                       const pipeline::CallOptions& opts) override {
    return client_.Invoke<pb::ListAggregatedDiskSnapshotsRequest, pb::ListDiskSnapshotsResponse>(
        ctx, "/tarvix.compute.v1.DiskSnapshotService/ListAggregated", request, opts);
  }

  // Has a response type of its own, so its result can't be passed to code written for List. Filter
  // does not cover it either, as that walks the List path.
  Result<pb::ListDiskSnapshotsByDiskResponse> ListByDisk(const Context& ctx,
                                                         pb::ListDiskSnapshotsByDiskRequest& request,
                                                         const pipeline::CallOptions& opts) override {
    return client_.Invoke<pb::ListDiskSnapshotsByDiskRequest, pb::ListDiskSnapshotsByDiskResponse>(
        ctx, "/tarvix.compute.v1.DiskSnapshotService/ListByDisk", request, opts);
  }

  // Create, Update and Delete name no response type, because InvokeOperation yields an operation
  // whatever the request is.
  Result<std::shared_ptr<operations::Operation>> Create(const Context& ctx, pb::CreateDiskSnapshotRequest& request,
                                                        const pipeline::CallOptions& opts) override {
    return client_.InvokeOperation(ctx, "/tarvix.compute.v1.DiskSnapshotService/Create", request, opts);
  }

  Result<std::shared_ptr<operations::Operation>> Update(const Context& ctx, pb::UpdateDiskSnapshotRequest& request,
                                                        const pipeline::CallOptions& opts) override {
    return client_.InvokeOperation(ctx, "/tarvix.compute.v1.DiskSnapshotService/Update", request, opts);
  }

  Result<std::shared_ptr<operations::Operation>> Delete(const Context& ctx, pb::DeleteDiskSnapshotRequest& request,
                                                        const pipeline::CallOptions& opts) override {
    return client_.InvokeOperation(ctx, "/tarvix.compute.v1.DiskSnapshotService/Delete", request, opts);
  }
};

}  // namespace

// Returns a new object on each call. Clients made from one Services object work on the same SDK
// instance.
std::shared_ptr<DiskSnapshotService> Services::DiskSnapshot() const {
  return std::make_shared<diskSnapshotService>(sdk_);
}

}  // namespace tarvix::services::compute::v1
