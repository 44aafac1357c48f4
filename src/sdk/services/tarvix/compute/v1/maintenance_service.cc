/*
 * Implements the maintenance client, which reads maintenance events and changes nothing.
 * Services::Maintenance builds it around the shared SDK, and each method sends one request through
 * the inherited client_ and returns its Result as it is.
 */
#include "sdk/services/tarvix/compute/v1/maintenance_service.h"

#include "sdk/services/tarvix/compute/v1/services.h"
#include "tarvix/compute/v1/maintenance_event.pb.h"
#include "tarvix/compute/v1/maintenance_service.pb.h"

namespace tarvix::services::compute::v1 {
namespace {

// Built on clientOf, not clientWithOperations: none of the calls returns an operation, and the
// interface doesn't derive from OperationReader.
class maintenanceService : public clientOf<MaintenanceService> {
 public:
  explicit maintenanceService(std::shared_ptr<iface::SDK> sdk) : clientOf(std::move(sdk), kMaintenanceServiceID) {}

  Result<pb::MaintenanceEvent> GetByInstance(const Context& ctx, pb::GetMaintenanceEventByInstanceRequest& request,
                                             const pipeline::CallOptions& opts) override {
    return client_.Invoke<pb::GetMaintenanceEventByInstanceRequest, pb::MaintenanceEvent>(
        ctx, "/tarvix.compute.v1.MaintenanceService/GetByInstance", request, opts);
  }

  Result<pb::ListMaintenanceEventsResponse> ListActive(const Context& ctx, pb::ListMaintenanceEventsRequest& request,
                                                       const pipeline::CallOptions& opts) override {
    // The request and response are named for lists in general; the restriction to active events
    // lies in the path.
    return client_.Invoke<pb::ListMaintenanceEventsRequest, pb::ListMaintenanceEventsResponse>(
        ctx, "/tarvix.compute.v1.MaintenanceService/ListActive", request, opts);
  }

  Result<pb::ListMaintenanceEventsResponse> ListActiveAggregated(
      const Context& ctx, pb::ListActiveAggregatedMaintenanceEventsRequest& request,
      const pipeline::CallOptions& opts) override {
    // Replies in the same form as ListActive but needs its own request type.
    return client_.Invoke<pb::ListActiveAggregatedMaintenanceEventsRequest, pb::ListMaintenanceEventsResponse>(
        ctx, "/tarvix.compute.v1.MaintenanceService/ListActiveAggregated", request, opts);
  }
};

}  // namespace

std::shared_ptr<MaintenanceService> Services::Maintenance() const { return std::make_shared<maintenanceService>(sdk_); }

}  // namespace tarvix::services::compute::v1
