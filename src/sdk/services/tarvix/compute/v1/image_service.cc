/*
 * Implements the image client: each method binds a request type to an RPC path of ImageService and
 * passes the call to the inherited client_. Lookups and lists return the decoded message through
 * Invoke, while Create, Update and Delete return an operation handle through InvokeOperation.
 * Nothing is cached or checked here, and a failed Result goes back to the caller as client_ gave
 * it. Services::Image is the way in, since the class itself has internal linkage.
 */
#include "sdk/services/tarvix/compute/v1/image_service.h"

#include "sdk/operations/operation.h"
#include "sdk/services/tarvix/compute/v1/services.h"
#include "tarvix/common/v1/metadata.pb.h"
#include "tarvix/common/v1/operation.pb.h"
#include "tarvix/common/v1/operation_service.pb.h"
#include "tarvix/compute/v1/image.pb.h"
#include "tarvix/compute/v1/image_service.pb.h"
#include "tarvix/compute/v1/operation_service.pb.h"

namespace tarvix::services::compute::v1 {
namespace {

// The overrides must match ImageService exactly. A method added to that interface as pure virtual
// has to be added here too, or the class becomes abstract and Services::Image stops compiling.
class imageService : public clientWithOperations<ImageService> {
 public:
  // The service ID goes to the base together with the SDK. The methods don't use it; they carry
  // their paths in full.
  explicit imageService(std::shared_ptr<iface::SDK> sdk) : clientWithOperations(std::move(sdk), kImageServiceID) {}

  Result<pb::Image> Get(const Context& ctx, pb::GetImageRequest& request, const pipeline::CallOptions& opts) override {
    return client_.Invoke<pb::GetImageRequest, pb::Image>(ctx, "/tarvix.compute.v1.ImageService/Get", request, opts);
  }

  Result<pb::Image> GetByName(const Context& ctx, ::tarvix::common::v1::GetByNameRequest& request,
                              const pipeline::CallOptions& opts) override {
    return client_.Invoke<::tarvix::common::v1::GetByNameRequest, pb::Image>(
        ctx, "/tarvix.compute.v1.ImageService/GetByName", request, opts);
  }

  Result<pb::Image> GetLatestByFamily(const Context& ctx, pb::GetImageLatestByFamilyRequest& request,
                                      const pipeline::CallOptions& opts) override {
    // The choice of the latest image is left to the service: this is a single call, with no
    // listing or comparing of images on the client side.
    return client_.Invoke<pb::GetImageLatestByFamilyRequest, pb::Image>(
        ctx, "/tarvix.compute.v1.ImageService/GetLatestByFamily", request, opts);
  }

  Result<pb::ListImagesResponse> List(const Context& ctx, pb::ListImagesRequest& request,
                                      const pipeline::CallOptions& opts) override {
    return client_.Invoke<pb::ListImagesRequest, pb::ListImagesResponse>(ctx, "/tarvix.compute.v1.ImageService/List",
                                                                         request, opts);
  }

  Seq<pb::Image> Filter(const Context& ctx, const pb::ListImagesRequest& request,
                        const pipeline::CallOptions& opts) override {
    // Walks List, and so accepts that method's request type only. Results of ListAggregated and
    // ListPublic have no such walk here, and their callers handle pages themselves.
    return client_.Filter<pb::ListImagesRequest, pb::ListImagesResponse>(ctx, "/tarvix.compute.v1.ImageService/List",
                                                                         request, opts);
  }

  Result<pb::ListImagesResponse> ListAggregated(const Context& ctx, pb::ListAggregatedImagesRequest& request,
                                                const pipeline::CallOptions& opts) override {
    return client_.Invoke<pb::ListAggregatedImagesRequest, pb::ListImagesResponse>(
        ctx, "/tarvix.compute.v1.ImageService/ListAggregated", request, opts);
  }

  Result<std::shared_ptr<operations::Operation>> Create(const Context& ctx, pb::CreateImageRequest& request,
                                                        const pipeline::CallOptions& opts) override {
    // The path is a plain string, so the compiler can't tell if it disagrees with the request
    // type. Keep the two in step when copying a method.
    return client_.InvokeOperation(ctx, "/tarvix.compute.v1.ImageService/Create", request, opts);
  }

  Result<std::shared_ptr<operations::Operation>> Update(const Context& ctx, pb::UpdateImageRequest& request,
                                                        const pipeline::CallOptions& opts) override {
    return client_.InvokeOperation(ctx, "/tarvix.compute.v1.ImageService/Update", request, opts);
  }

  Result<std::shared_ptr<operations::Operation>> Delete(const Context& ctx, pb::DeleteImageRequest& request,
                                                        const pipeline::CallOptions& opts) override {
    return client_.InvokeOperation(ctx, "/tarvix.compute.v1.ImageService/Delete", request, opts);
  }

  Result<::tarvix::common::v1::ListOperationsResponse> ListOperationsByParent(
      const Context& ctx, pb::ListOperationsByParentRequest& request, const pipeline::CallOptions& opts) override {
    // The request is the compute type shared with the GPU cluster and instance services, so the
    // path alone decides whose operations are listed.
    return client_.Invoke<pb::ListOperationsByParentRequest, ::tarvix::common::v1::ListOperationsResponse>(
        ctx, "/tarvix.compute.v1.ImageService/ListOperationsByParent", request, opts);
  }

  Result<pb::ListImagesResponse> ListPublic(const Context& ctx, pb::ListPublicRequest& request,
                                            const pipeline::CallOptions& opts) override {
    // Differs from List in request type and path, but shares its response type.
    return client_.Invoke<pb::ListPublicRequest, pb::ListImagesResponse>(
        ctx, "/tarvix.compute.v1.ImageService/ListPublic", request, opts);
  }
};

}  // namespace

// The result is typed as the interface, which keeps imageService out of the callers' reach.
// Holding on to it also spares a new allocation per call.
std::shared_ptr<ImageService> Services::Image() const { return std::make_shared<imageService>(sdk_); }

}  // namespace tarvix::services::compute::v1
