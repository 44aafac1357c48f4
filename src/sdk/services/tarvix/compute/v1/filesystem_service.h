// The SDK client of tarvix.compute.v1.FilesystemService. Messages are the schema's
// (tarvix/compute/v1/*.pb.h); include those where the calls are made.
#pragma once

#include <memory>

#include "base/context/context.h"
#include "base/errors/errors.h"
#include "sdk/pipeline/call.h"
#include "sdk/services/paging.h"
#include "sdk/services/tarvix/compute/client_base.h"

namespace tarvix::common::v1 {
// Forward declarations keep the generated protobuf headers out of code that only passes the client
// around.
class GetByNameRequest;
class ListOperationsResponse;
}  // namespace tarvix::common::v1
namespace tarvix::compute::v1 {
// The request types appear only by reference below, so the compiler needs no more than their names
// here.
class CreateFilesystemRequest;
class DeleteFilesystemRequest;
class Filesystem;
class GetFilesystemRequest;
class ListAggregatedFilesystemsRequest;
class ListFilesystemsRequest;
class ListFilesystemsResponse;
// Belongs to the compute package, while the matching response is declared in the common one above.
// In the wrong namespace it would name an unrelated type.
class ListOperationsByParentRequest;
class UpdateFilesystemRequest;
}  // namespace tarvix::compute::v1

namespace tarvix::services::compute::v1 {

namespace pb = ::tarvix::compute::v1;

// Being inline, the constant can sit in a header and still be one object across the program.
inline constexpr const char* kFilesystemServiceID = "tarvix.compute.v1.FilesystemService";

// Requests are taken by reference: an empty parent may be filled in place
// from the profile. Errors come back unchanged.
class FilesystemService : public OperationReader {
 public:
  // Clients are held through this interface, so destruction has to reach the implementing class.
  virtual ~FilesystemService() = default;
  // Leaving out opts passes an empty CallOptions. The overrides declare no default, so this works
  // only through the interface type.
  virtual Result<pb::Filesystem> Get(const Context& ctx, pb::GetFilesystemRequest& request,
                                     const pipeline::CallOptions& opts = {}) = 0;
  // The request type is common to several services, so the same message shape serves other name
  // lookups too.
  virtual Result<pb::Filesystem> GetByName(const Context& ctx, ::tarvix::common::v1::GetByNameRequest& request,
                                           const pipeline::CallOptions& opts = {}) = 0;
  // Returns one page per call. The request may be changed by the call; pass a copy if the original
  // is needed later.
  virtual Result<pb::ListFilesystemsResponse> List(const Context& ctx, pb::ListFilesystemsRequest& request,
                                                   const pipeline::CallOptions& opts = {}) = 0;
  // Every item of every page of List, fetched as the walk needs them.
  virtual Seq<pb::Filesystem> Filter(const Context& ctx, const pb::ListFilesystemsRequest& request,
                                     const pipeline::CallOptions& opts = {}) = 0;
  // Its items are not reachable through Filter, which follows List.
  virtual Result<pb::ListFilesystemsResponse> ListAggregated(const Context& ctx,
                                                             pb::ListAggregatedFilesystemsRequest& request,
                                                             const pipeline::CallOptions& opts = {}) = 0;
  // The pointer is there only when the Result is ok, so test that first. It refers to an
  // operation, not to the filesystem being created.
  virtual Result<std::shared_ptr<operations::Operation>> Create(const Context& ctx,
                                                                pb::CreateFilesystemRequest& request,
                                                                const pipeline::CallOptions& opts = {}) = 0;
  // To see the changed filesystem, call Get once the operation has finished.
  virtual Result<std::shared_ptr<operations::Operation>> Update(const Context& ctx,
                                                                pb::UpdateFilesystemRequest& request,
                                                                const pipeline::CallOptions& opts = {}) = 0;
  // An ok result hands over the operation; whether the deletion succeeded is for that operation to
  // tell.
  virtual Result<std::shared_ptr<operations::Operation>> Delete(const Context& ctx,
                                                                pb::DeleteFilesystemRequest& request,
                                                                const pipeline::CallOptions& opts = {}) = 0;
  // Returns a list message with operations in it, not the Operation handles that Create, Update
  // and Delete give.
  virtual Result<::tarvix::common::v1::ListOperationsResponse> ListOperationsByParent(
      const Context& ctx, pb::ListOperationsByParentRequest& request, const pipeline::CallOptions& opts = {}) = 0;
};

}  // namespace tarvix::services::compute::v1
