// The SDK client of tarvix.compute.v1.MaintenanceService. Messages are the schema's
// (tarvix/compute/v1/*.pb.h); include those where the calls are made.
#pragma once

#include <memory>

#include "base/context/context.h"
#include "base/errors/errors.h"
#include "sdk/pipeline/call.h"
#include "sdk/services/paging.h"
#include "sdk/services/tarvix/compute/client_base.h"

namespace tarvix::compute::v1 {
class GetMaintenanceEventByInstanceRequest;
class ListActiveAggregatedMaintenanceEventsRequest;
class ListMaintenanceEventsRequest;
class ListMaintenanceEventsResponse;
class MaintenanceEvent;
}  // namespace tarvix::compute::v1

namespace tarvix::services::compute::v1 {

namespace pb = ::tarvix::compute::v1;

inline constexpr const char* kMaintenanceServiceID = "tarvix.compute.v1.MaintenanceService";

// Requests are taken by reference: an empty parent may be filled in place
// from the profile. Errors come back unchanged.
class MaintenanceService {
 public:
  virtual ~MaintenanceService() = default;
  virtual Result<pb::MaintenanceEvent> GetByInstance(const Context& ctx,
                                                     pb::GetMaintenanceEventByInstanceRequest& request,
                                                     const pipeline::CallOptions& opts = {}) = 0;
  virtual Result<pb::ListMaintenanceEventsResponse> ListActive(const Context& ctx,
                                                               pb::ListMaintenanceEventsRequest& request,
                                                               const pipeline::CallOptions& opts = {}) = 0;
  virtual Result<pb::ListMaintenanceEventsResponse> ListActiveAggregated(
      const Context& ctx, pb::ListActiveAggregatedMaintenanceEventsRequest& request,
      const pipeline::CallOptions& opts = {}) = 0;
};

}  // namespace tarvix::services::compute::v1
