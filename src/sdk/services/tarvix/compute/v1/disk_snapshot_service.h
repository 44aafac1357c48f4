// The SDK client of tarvix.compute.v1.DiskSnapshotService. Messages are the schema's
// (tarvix/compute/v1/*.pb.h); include those where the calls are made.
#pragma once

#include <memory>

#include "base/context/context.h"
#include "base/errors/errors.h"
#include "sdk/pipeline/call.h"
#include "sdk/services/paging.h"
#include "sdk/services/tarvix/compute/client_base.h"

namespace tarvix::common::v1 {
// A forward declaration is enough, as the type appears here only by reference. Callers that build
// the request need its full definition.
class GetByNameRequest;
}  // namespace tarvix::common::v1
namespace tarvix::compute::v1 {
// These names must stay in the schema's own namespace; declared elsewhere they would be different
// types from the generated ones.
class CreateDiskSnapshotRequest;
class DeleteDiskSnapshotRequest;
// Used as a template argument of Result and Seq. Declaring such a function works with an
// incomplete type, but calling it needs the complete one.
class DiskSnapshot;
class GetDiskSnapshotRequest;
class ListAggregatedDiskSnapshotsRequest;
class ListDiskSnapshotsByDiskRequest;
class ListDiskSnapshotsByDiskResponse;
class ListDiskSnapshotsRequest;
class ListDiskSnapshotsResponse;
class UpdateDiskSnapshotRequest;
}  // namespace tarvix::compute::v1

namespace tarvix::services::compute::v1 {

namespace pb = ::tarvix::compute::v1;

// The full schema name without slashes. In the method paths it stands between two slashes, as in
// /tarvix.compute.v1.DiskSnapshotService/Get.
inline constexpr const char* kDiskSnapshotServiceID = "tarvix.compute.v1.DiskSnapshotService";

// Requests are taken by reference: an empty parent may be filled in place
// from the profile. Errors come back unchanged.
class DiskSnapshotService : public OperationReader {
 public:
  // Virtual, so that deleting an implementation through this interface runs its own destructor.
  virtual ~DiskSnapshotService() = default;
  // The default for opts belongs to this declaration: C++ takes default arguments from the static
  // type, so callers can leave opts out when calling through the interface.
  virtual Result<pb::DiskSnapshot> Get(const Context& ctx, pb::GetDiskSnapshotRequest& request,
                                       const pipeline::CallOptions& opts = {}) = 0;
  virtual Result<pb::DiskSnapshot> GetByName(const Context& ctx, ::tarvix::common::v1::GetByNameRequest& request,
                                             const pipeline::CallOptions& opts = {}) = 0;
  // One call returns one page; use Filter to walk them all.
  virtual Result<pb::ListDiskSnapshotsResponse> List(const Context& ctx, pb::ListDiskSnapshotsRequest& request,
                                                     const pipeline::CallOptions& opts = {}) = 0;
  // Every item of every page of List, fetched as the walk needs them.
  virtual Seq<pb::DiskSnapshot> Filter(const Context& ctx, const pb::ListDiskSnapshotsRequest& request,
                                       const pipeline::CallOptions& opts = {}) = 0;
  // Filter walks List, not this method, so a caller handles this response itself.
  virtual Result<pb::ListDiskSnapshotsResponse> ListAggregated(const Context& ctx,
                                                               pb::ListAggregatedDiskSnapshotsRequest& request,
                                                               const pipeline::CallOptions& opts = {}) = 0;
  // The response is a separate type from that of List, and the two don't convert to each other.
  virtual Result<pb::ListDiskSnapshotsByDiskResponse> ListByDisk(const Context& ctx,
                                                                 pb::ListDiskSnapshotsByDiskRequest& request,
                                                                 const pipeline::CallOptions& opts = {}) = 0;
  // Check the Result before using the pointer: on an error there is no operation to follow.
  virtual Result<std::shared_ptr<operations::Operation>> Create(const Context& ctx,
                                                                pb::CreateDiskSnapshotRequest& request,
                                                                const pipeline::CallOptions& opts = {}) = 0;
  // Yields an operation, not the updated snapshot; call Get to read the snapshot.
  virtual Result<std::shared_ptr<operations::Operation>> Update(const Context& ctx,
                                                                pb::UpdateDiskSnapshotRequest& request,
                                                                const pipeline::CallOptions& opts = {}) = 0;
  // An ok result means there is an operation to follow, and says nothing by itself about how that
  // operation ends.
  virtual Result<std::shared_ptr<operations::Operation>> Delete(const Context& ctx,
                                                                pb::DeleteDiskSnapshotRequest& request,
                                                                const pipeline::CallOptions& opts = {}) = 0;
};

}  // namespace tarvix::services::compute::v1
