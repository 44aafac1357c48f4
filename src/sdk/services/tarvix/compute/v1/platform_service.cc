/*
 * Implements PlatformService as a thin layer that pairs each method with an API path and its
 * message types, and leaves the call itself to the inherited client_. Callers get the class only
 * through Services::Platform(), which is defined here because this is where the concrete type is
 * complete. The requests are passed on by reference, so whatever the call fills in shows in the
 * caller's object.
 */
#include "sdk/services/tarvix/compute/v1/platform_service.h"

#include "sdk/services/tarvix/compute/v1/services.h"
#include "tarvix/common/v1/metadata.pb.h"
#include "tarvix/compute/v1/platform.pb.h"
#include "tarvix/compute/v1/platform_service.pb.h"

namespace tarvix::services::compute::v1 {
namespace {

class platformService : public clientOf<PlatformService> {
 public:
  explicit platformService(std::shared_ptr<iface::SDK> sdk) : clientOf(std::move(sdk), kPlatformServiceID) {}

  // The response type must be spelt out, and the path is a plain string: nothing at compile time
  // checks that the two belong together.
  Result<pb::Platform> GetByName(const Context& ctx, ::tarvix::common::v1::GetByNameRequest& request,
                                 const pipeline::CallOptions& opts) override {
    return client_.Invoke<::tarvix::common::v1::GetByNameRequest, pb::Platform>(
        ctx, "/tarvix.compute.v1.PlatformService/GetByName", request, opts);
  }

  Result<pb::ListPlatformsResponse> List(const Context& ctx, pb::ListPlatformsRequest& request,
                                         const pipeline::CallOptions& opts) override {
    return client_.Invoke<pb::ListPlatformsRequest, pb::ListPlatformsResponse>(
        ctx, "/tarvix.compute.v1.PlatformService/List", request, opts);
  }

  // Uses List's path, since there is no Filter method in the API paths here. The request is const,
  // so unlike List this leaves the caller's object as it was.
  Seq<pb::Platform> Filter(const Context& ctx, const pb::ListPlatformsRequest& request,
                           const pipeline::CallOptions& opts) override {
    return client_.Filter<pb::ListPlatformsRequest, pb::ListPlatformsResponse>(
        ctx, "/tarvix.compute.v1.PlatformService/List", request, opts);
  }

  Result<pb::ListPlatformsResponse> ListAggregated(const Context& ctx, pb::ListAggregatedPlatformsRequest& request,
                                                   const pipeline::CallOptions& opts) override {
    return client_.Invoke<pb::ListAggregatedPlatformsRequest, pb::ListPlatformsResponse>(
        ctx, "/tarvix.compute.v1.PlatformService/ListAggregated", request, opts);
  }
};

}  // namespace

// Each call makes a new client that shares ownership of sdk_, so the client stays usable after the
// Services object is gone.
std::shared_ptr<PlatformService> Services::Platform() const { return std::make_shared<platformService>(sdk_); }

}  // namespace tarvix::services::compute::v1
