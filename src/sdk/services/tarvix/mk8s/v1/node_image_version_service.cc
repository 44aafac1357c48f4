/*
 * Sends the image version search as a plain typed call and gives out the client through
 * Services::NodeImageVersion, which makes a new one on each call.
 */
#include "sdk/services/tarvix/mk8s/v1/node_image_version_service.h"

#include "sdk/services/tarvix/compute/client_base.h"
#include "sdk/services/tarvix/mk8s/v1/services.h"
#include "tarvix/mk8s/v1/node_image_version.pb.h"
#include "tarvix/mk8s/v1/node_image_version_service.pb.h"

namespace tarvix::services::mk8s::v1 {
namespace {

// Built on clientOf and not clientWithOperations, since the search answers directly and its
// interface has no operation reads to supply.
class nodeImageVersionService : public compute::clientOf<NodeImageVersionService> {
 public:
  explicit nodeImageVersionService(std::shared_ptr<iface::SDK> sdk)
      : clientOf(std::move(sdk), kNodeImageVersionServiceID) {}

  Result<pb::SearchNodeImageVersionsResponse> Search(const Context& ctx, pb::SearchNodeImageVersionsRequest& request,
                                                     const pipeline::CallOptions& opts) override {
    return client_.Invoke<pb::SearchNodeImageVersionsRequest, pb::SearchNodeImageVersionsResponse>(
        ctx, "/tarvix.mk8s.v1.NodeImageVersionService/Search", request, opts);
  }
};

}  // namespace

std::shared_ptr<NodeImageVersionService> Services::NodeImageVersion() const {
  return std::make_shared<nodeImageVersionService>(sdk_);
}

}  // namespace tarvix::services::mk8s::v1
