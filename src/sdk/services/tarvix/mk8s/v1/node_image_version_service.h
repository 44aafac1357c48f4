// The SDK client of tarvix.mk8s.v1.NodeImageVersionService. Messages are the
// schema's (tarvix/mk8s/v1/*.pb.h); include those where the calls are made.
#pragma once

#include "base/context/context.h"
#include "base/errors/errors.h"
#include "sdk/pipeline/call.h"

namespace tarvix::mk8s::v1 {
class SearchNodeImageVersionsRequest;
class SearchNodeImageVersionsResponse;
}  // namespace tarvix::mk8s::v1

namespace tarvix::services::mk8s::v1 {

namespace pb = ::tarvix::mk8s::v1;

inline constexpr const char* kNodeImageVersionServiceID = "tarvix.mk8s.v1.NodeImageVersionService";

class NodeImageVersionService {
 public:
  virtual ~NodeImageVersionService() = default;
  // One page of the search; the request names no parent, so nothing is filled.
  virtual Result<pb::SearchNodeImageVersionsResponse> Search(const Context& ctx,
                                                             pb::SearchNodeImageVersionsRequest& request,
                                                             const pipeline::CallOptions& opts = {}) = 0;
};

}  // namespace tarvix::services::mk8s::v1
