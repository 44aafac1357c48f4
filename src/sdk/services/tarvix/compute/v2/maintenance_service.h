// The SDK client of tarvix.compute.v2.MaintenanceService. Messages are the schema's
// (tarvix/compute/v2/*.pb.h); include those where the calls are made.
#pragma once

#include <memory>

#include "base/context/context.h"
#include "base/errors/errors.h"
#include "sdk/pipeline/call.h"
#include "sdk/services/paging.h"
#include "sdk/services/tarvix/compute/client_base.h"

namespace tarvix::compute::v2 {
class GetMaintenanceEventByResourceRequest;
class GetMaintenanceEventRequest;
class ListActiveByResourceRequest;
class ListMaintenanceEventsByResourceRequest;
class ListMaintenanceEventsRequest;
class ListMaintenanceEventsResponse;
class ListMaintenancesResponse;
class MaintenanceEvent;
}  // namespace tarvix::compute::v2

namespace tarvix::services::compute::v2 {

namespace pb = ::tarvix::compute::v2;

inline constexpr const char* kMaintenanceServiceID = "tarvix.compute.v2.MaintenanceService";

// Requests are taken by reference: an empty parent may be filled in place
// from the profile. Errors come back unchanged.
class MaintenanceService {
 public:
  virtual ~MaintenanceService() = default;
  virtual Result<pb::MaintenanceEvent> Get(const Context& ctx, pb::GetMaintenanceEventRequest& request,
                                           const pipeline::CallOptions& opts = {}) = 0;
  virtual Result<pb::MaintenanceEvent> GetByResource(const Context& ctx,
                                                     pb::GetMaintenanceEventByResourceRequest& request,
                                                     const pipeline::CallOptions& opts = {}) = 0;
  virtual Result<pb::ListMaintenanceEventsResponse> List(const Context& ctx, pb::ListMaintenanceEventsRequest& request,
                                                         const pipeline::CallOptions& opts = {}) = 0;
  // Every item of every page of List, fetched as the walk needs them.
  virtual Seq<pb::MaintenanceEvent> Filter(const Context& ctx, const pb::ListMaintenanceEventsRequest& request,
                                           const pipeline::CallOptions& opts = {}) = 0;
  virtual Result<pb::ListMaintenanceEventsResponse> ListActive(const Context& ctx,
                                                               pb::ListMaintenanceEventsRequest& request,
                                                               const pipeline::CallOptions& opts = {}) = 0;
  virtual Result<pb::ListMaintenanceEventsResponse> ListByResource(const Context& ctx,
                                                                   pb::ListMaintenanceEventsByResourceRequest& request,
                                                                   const pipeline::CallOptions& opts = {}) = 0;
  virtual Result<pb::ListMaintenancesResponse> ListActiveByResource(const Context& ctx,
                                                                    pb::ListActiveByResourceRequest& request,
                                                                    const pipeline::CallOptions& opts = {}) = 0;
};

}  // namespace tarvix::services::compute::v2
