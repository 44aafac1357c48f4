/*
 * Implements the filesystem client by pairing each interface method with a gRPC path and message
 * types and passing the call to client_. Lookups and lists come back as messages, and changes come
 * back as operations that the caller follows. Filter has no path of its own and draws its items
 * from List. Services::Filesystem() is the way in: it builds the class, which is private to this
 * file, and returns it as a FilesystemService.
 */
#include "sdk/services/tarvix/compute/v1/filesystem_service.h"

#include "sdk/operations/operation.h"
#include "sdk/services/tarvix/compute/v1/services.h"
#include "tarvix/common/v1/metadata.pb.h"
#include "tarvix/common/v1/operation.pb.h"
#include "tarvix/common/v1/operation_service.pb.h"
#include "tarvix/compute/v1/filesystem.pb.h"
#include "tarvix/compute/v1/filesystem_service.pb.h"
#include "tarvix/compute/v1/operation_service.pb.h"

namespace tarvix::services::compute::v1 {
namespace {

// The base template takes the interface as its argument, derives from it and provides client_. A
// method added to the interface as pure virtual must be overridden here or in the base, or the
// make_shared at the end stops compiling.
class filesystemService : public clientWithOperations<FilesystemService> {
 public:
  // Passes the service ID to the base. It has to agree with the service part of the paths below,
  // which are written out separately.
  explicit filesystemService(std::shared_ptr<iface::SDK> sdk)
      : clientWithOperations(std::move(sdk), kFilesystemServiceID) {}

  // The request is a non-const reference and reaches client_ as such, so the caller may find it
  // changed after the call.
  Result<pb::Filesystem> Get(const Context& ctx, pb::GetFilesystemRequest& request,
                             const pipeline::CallOptions& opts) override {
    return client_.Invoke<pb::GetFilesystemRequest, pb::Filesystem>(ctx, "/tarvix.compute.v1.FilesystemService/Get",
                                                                    request, opts);
  }

  Result<pb::Filesystem> GetByName(const Context& ctx, ::tarvix::common::v1::GetByNameRequest& request,
                                   const pipeline::CallOptions& opts) override {
    return client_.Invoke<::tarvix::common::v1::GetByNameRequest, pb::Filesystem>(
        ctx, "/tarvix.compute.v1.FilesystemService/GetByName", request, opts);
  }

  // Makes a single List call and returns its response whole, where Filter unpacks the items.
  Result<pb::ListFilesystemsResponse> List(const Context& ctx, pb::ListFilesystemsRequest& request,
                                           const pipeline::CallOptions& opts) override {
    return client_.Invoke<pb::ListFilesystemsRequest, pb::ListFilesystemsResponse>(
        ctx, "/tarvix.compute.v1.FilesystemService/List", request, opts);
  }

  // Must keep the same path and message types as List above; a change to one belongs in both.
  Seq<pb::Filesystem> Filter(const Context& ctx, const pb::ListFilesystemsRequest& request,
                             const pipeline::CallOptions& opts) override {
    return client_.Filter<pb::ListFilesystemsRequest, pb::ListFilesystemsResponse>(
        ctx, "/tarvix.compute.v1.FilesystemService/List", request, opts);
  }

  // Shares its response type with List, but not its request type.
  Result<pb::ListFilesystemsResponse> ListAggregated(const Context& ctx, pb::ListAggregatedFilesystemsRequest& request,
                                                     const pipeline::CallOptions& opts) override {
    return client_.Invoke<pb::ListAggregatedFilesystemsRequest, pb::ListFilesystemsResponse>(
        ctx, "/tarvix.compute.v1.FilesystemService/ListAggregated", request, opts);
  }

  // InvokeOperation wraps the reply in an operation, so no filesystem message is returned here.
  Result<std::shared_ptr<operations::Operation>> Create(const Context& ctx, pb::CreateFilesystemRequest& request,
                                                        const pipeline::CallOptions& opts) override {
    return client_.InvokeOperation(ctx, "/tarvix.compute.v1.FilesystemService/Create", request, opts);
  }

  Result<std::shared_ptr<operations::Operation>> Update(const Context& ctx, pb::UpdateFilesystemRequest& request,
                                                        const pipeline::CallOptions& opts) override {
    return client_.InvokeOperation(ctx, "/tarvix.compute.v1.FilesystemService/Update", request, opts);
  }

  // Returns an operation as Create and Update do, so callers can treat the three alike.
  Result<std::shared_ptr<operations::Operation>> Delete(const Context& ctx, pb::DeleteFilesystemRequest& request,
                                                        const pipeline::CallOptions& opts) override {
    return client_.InvokeOperation(ctx, "/tarvix.compute.v1.FilesystemService/Delete", request, opts);
  }

  // Takes a compute request and returns a common response, which is why the operation service
  // headers of both packages are included above.
  Result<::tarvix::common::v1::ListOperationsResponse> ListOperationsByParent(
      const Context& ctx, pb::ListOperationsByParentRequest& request, const pipeline::CallOptions& opts) override {
    return client_.Invoke<pb::ListOperationsByParentRequest, ::tarvix::common::v1::ListOperationsResponse>(
        ctx, "/tarvix.compute.v1.FilesystemService/ListOperationsByParent", request, opts);
  }
};

}  // namespace

// The shared_ptr converts to the interface type on return. Each call makes a separate client over
// the same SDK.
std::shared_ptr<FilesystemService> Services::Filesystem() const { return std::make_shared<filesystemService>(sdk_); }

}  // namespace tarvix::services::compute::v1
