// The SDK client of tarvix.compute.v1.PlatformService. Messages are the schema's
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
}  // namespace tarvix::common::v1
namespace tarvix::compute::v1 {
class ListAggregatedPlatformsRequest;
class ListPlatformsRequest;
class ListPlatformsResponse;
class Platform;
}  // namespace tarvix::compute::v1

namespace tarvix::services::compute::v1 {

namespace pb = ::tarvix::compute::v1;

inline constexpr const char* kPlatformServiceID = "tarvix.compute.v1.PlatformService";

// Requests are taken by reference: an empty parent may be filled in place
// from the profile. Errors come back unchanged.
class PlatformService {
 public:
  virtual ~PlatformService() = default;
  virtual Result<pb::Platform> GetByName(const Context& ctx, ::tarvix::common::v1::GetByNameRequest& request,
                                         const pipeline::CallOptions& opts = {}) = 0;
  virtual Result<pb::ListPlatformsResponse> List(const Context& ctx, pb::ListPlatformsRequest& request,
                                                 const pipeline::CallOptions& opts = {}) = 0;
  // Every item of every page of List, fetched as the walk needs them.
  virtual Seq<pb::Platform> Filter(const Context& ctx, const pb::ListPlatformsRequest& request,
                                   const pipeline::CallOptions& opts = {}) = 0;
  virtual Result<pb::ListPlatformsResponse> ListAggregated(const Context& ctx,
                                                           pb::ListAggregatedPlatformsRequest& request,
                                                           const pipeline::CallOptions& opts = {}) = 0;
};

}  // namespace tarvix::services::compute::v1
