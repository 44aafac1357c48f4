// The SDK client of tarvix.compute.v1.ImageService. Messages are the schema's
// (tarvix/compute/v1/*.pb.h); include those where the calls are made.
#pragma once

#include <memory>

#include "base/context/context.h"
#include "base/errors/errors.h"
#include "sdk/pipeline/call.h"
#include "sdk/services/paging.h"
#include "sdk/services/tarvix/compute/client_base.h"

namespace tarvix::common::v1 {
// These live in the common schema package, hence a namespace block of their own. The methods name
// them from the global scope with a leading ::, because this code is itself inside a tarvix
// namespace.
class GetByNameRequest;
class ListOperationsResponse;
}  // namespace tarvix::common::v1
namespace tarvix::compute::v1 {
// Must stay in the namespace the schema generates them in. Declared elsewhere, they would be
// separate types that are never completed.
class CreateImageRequest;
class DeleteImageRequest;
class GetImageLatestByFamilyRequest;
class GetImageRequest;
class Image;
class ListAggregatedImagesRequest;
class ListImagesRequest;
class ListImagesResponse;
class ListOperationsByParentRequest;
class ListPublicRequest;
class UpdateImageRequest;
}  // namespace tarvix::compute::v1

namespace tarvix::services::compute::v1 {

namespace pb = ::tarvix::compute::v1;

// Being inline, the constant can sit in a header included by many sources without a duplicate
// definition at link time.
inline constexpr const char* kImageServiceID = "tarvix.compute.v1.ImageService";

// Requests are taken by reference: an empty parent may be filled in place
// from the profile. Errors come back unchanged.
class ImageService : public OperationReader {
 public:
  // Virtual because the implementations are handled through this base type.
  virtual ~ImageService() = default;
  // Since the request may be changed by the call, don't share one between threads without a lock,
  // and expect a reused request to keep a parent that was filled in earlier.
  virtual Result<pb::Image> Get(const Context& ctx, pb::GetImageRequest& request,
                                const pipeline::CallOptions& opts = {}) = 0;
  virtual Result<pb::Image> GetByName(const Context& ctx, ::tarvix::common::v1::GetByNameRequest& request,
                                      const pipeline::CallOptions& opts = {}) = 0;
  // Returns a single image, like Get and GetByName, though it is asked for by family.
  virtual Result<pb::Image> GetLatestByFamily(const Context& ctx, pb::GetImageLatestByFamilyRequest& request,
                                              const pipeline::CallOptions& opts = {}) = 0;
  virtual Result<pb::ListImagesResponse> List(const Context& ctx, pb::ListImagesRequest& request,
                                              const pipeline::CallOptions& opts = {}) = 0;
  // Every item of every page of List, fetched as the walk needs them.
  virtual Seq<pb::Image> Filter(const Context& ctx, const pb::ListImagesRequest& request,
                                const pipeline::CallOptions& opts = {}) = 0;
  // Takes a different request from List, so the two can't be swapped by changing the method name
  // alone.
  virtual Result<pb::ListImagesResponse> ListAggregated(const Context& ctx, pb::ListAggregatedImagesRequest& request,
                                                        const pipeline::CallOptions& opts = {}) = 0;
  // The new image is not in the result. The caller gets a shared operation handle and goes on from
  // there.
  virtual Result<std::shared_ptr<operations::Operation>> Create(const Context& ctx, pb::CreateImageRequest& request,
                                                                const pipeline::CallOptions& opts = {}) = 0;
  virtual Result<std::shared_ptr<operations::Operation>> Update(const Context& ctx, pb::UpdateImageRequest& request,
                                                                const pipeline::CallOptions& opts = {}) = 0;
  virtual Result<std::shared_ptr<operations::Operation>> Delete(const Context& ctx, pb::DeleteImageRequest& request,
                                                                const pipeline::CallOptions& opts = {}) = 0;
  virtual Result<::tarvix::common::v1::ListOperationsResponse> ListOperationsByParent(
      const Context& ctx, pb::ListOperationsByParentRequest& request, const pipeline::CallOptions& opts = {}) = 0;
  // Returns the same response type as List, but Filter doesn't cover it.
  virtual Result<pb::ListImagesResponse> ListPublic(const Context& ctx, pb::ListPublicRequest& request,
                                                    const pipeline::CallOptions& opts = {}) = 0;
};

}  // namespace tarvix::services::compute::v1
