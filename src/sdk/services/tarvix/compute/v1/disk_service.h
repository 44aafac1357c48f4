// The SDK client of tarvix.compute.v1.DiskService. Messages are the schema's
// (tarvix/compute/v1/*.pb.h); include those where the calls are made.
#pragma once

#include <memory>

#include "base/context/context.h"
#include "base/errors/errors.h"
#include "sdk/pipeline/call.h"
#include "sdk/services/paging.h"
#include "sdk/services/tarvix/compute/client_base.h"

namespace tarvix::common::v1 {
class GetByNameRequest;
class ListOperationsResponse;
}  // namespace tarvix::common::v1
namespace tarvix::compute::v1 {
class CreateDiskRequest;
class DeleteDiskRequest;
class Disk;
class GetDiskRequest;
class ListAggregatedDisksRequest;
class ListDisksRequest;
class ListDisksResponse;
class ListOperationsByParentRequest;
class UpdateDiskRequest;
}  // namespace tarvix::compute::v1

namespace tarvix::services::compute::v1 {

namespace pb = ::tarvix::compute::v1;

inline constexpr const char* kDiskServiceID = "tarvix.compute.v1.DiskService";

// Requests are taken by reference: an empty parent may be filled in place
// from the profile. Errors come back unchanged.
class DiskService : public OperationReader {
 public:
  virtual ~DiskService() = default;
  virtual Result<pb::Disk> Get(const Context& ctx, pb::GetDiskRequest& request,
                               const pipeline::CallOptions& opts = {}) = 0;
  virtual Result<pb::Disk> GetByName(const Context& ctx, ::tarvix::common::v1::GetByNameRequest& request,
                                     const pipeline::CallOptions& opts = {}) = 0;
  virtual Result<pb::ListDisksResponse> List(const Context& ctx, pb::ListDisksRequest& request,
                                             const pipeline::CallOptions& opts = {}) = 0;
  // Every item of every page of List, fetched as the walk needs them.
  virtual Seq<pb::Disk> Filter(const Context& ctx, const pb::ListDisksRequest& request,
                               const pipeline::CallOptions& opts = {}) = 0;
  virtual Result<pb::ListDisksResponse> ListAggregated(const Context& ctx, pb::ListAggregatedDisksRequest& request,
                                                       const pipeline::CallOptions& opts = {}) = 0;
  virtual Result<std::shared_ptr<operations::Operation>> Create(const Context& ctx, pb::CreateDiskRequest& request,
                                                                const pipeline::CallOptions& opts = {}) = 0;
  virtual Result<std::shared_ptr<operations::Operation>> Update(const Context& ctx, pb::UpdateDiskRequest& request,
                                                                const pipeline::CallOptions& opts = {}) = 0;
  virtual Result<std::shared_ptr<operations::Operation>> Delete(const Context& ctx, pb::DeleteDiskRequest& request,
                                                                const pipeline::CallOptions& opts = {}) = 0;
  virtual Result<::tarvix::common::v1::ListOperationsResponse> ListOperationsByParent(
      const Context& ctx, pb::ListOperationsByParentRequest& request, const pipeline::CallOptions& opts = {}) = 0;
};

}  // namespace tarvix::services::compute::v1
