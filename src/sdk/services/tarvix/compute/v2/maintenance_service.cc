/*
 * Implements the v2 MaintenanceService by turning each method into one call on the inherited
 * client_, with a fixed API path and a fixed pair of message types. The class is hidden in an
 * unnamed namespace, and Services::Maintenance() hands it out as the interface. It keeps no state
 * of its own between calls.
 */
#include "sdk/services/tarvix/compute/v2/maintenance_service.h"

#include "sdk/services/tarvix/compute/v2/services.h"
#include "tarvix/compute/v2/maintenance_event.pb.h"
#include "tarvix/compute/v2/maintenance_service.pb.h"

namespace tarvix::services::compute::v2 {
namespace {

class maintenanceService : public clientOf<MaintenanceService> {
 public:
  // The ID given here and the service part of each path below name the same service but are
  // written separately, so a change to one must be made in the others.
  explicit maintenanceService(std::shared_ptr<iface::SDK> sdk) : clientOf(std::move(sdk), kMaintenanceServiceID) {}

  Result<pb::MaintenanceEvent> Get(const Context& ctx, pb::GetMaintenanceEventRequest& request,
                                   const pipeline::CallOptions& opts) override {
    return client_.Invoke<pb::GetMaintenanceEventRequest, pb::MaintenanceEvent>(
        ctx, "/tarvix.compute.v2.MaintenanceService/Get", request, opts);
  }

  // Answers with a single event, as Get does, but from a request type of its own; ListByResource
  // is the form that answers with a list.
  Result<pb::MaintenanceEvent> GetByResource(const Context& ctx, pb::GetMaintenanceEventByResourceRequest& request,
                                             const pipeline::CallOptions& opts) override {
    return client_.Invoke<pb::GetMaintenanceEventByResourceRequest, pb::MaintenanceEvent>(
        ctx, "/tarvix.compute.v2.MaintenanceService/GetByResource", request, opts);
  }

  Result<pb::ListMaintenanceEventsResponse> List(const Context& ctx, pb::ListMaintenanceEventsRequest& request,
                                                 const pipeline::CallOptions& opts) override {
    return client_.Invoke<pb::ListMaintenanceEventsRequest, pb::ListMaintenanceEventsResponse>(
        ctx, "/tarvix.compute.v2.MaintenanceService/List", request, opts);
  }

  // Walks the pages of List only. The listings below have no such form, so their callers get the
  // response of one call and must ask for further pages themselves.
  Seq<pb::MaintenanceEvent> Filter(const Context& ctx, const pb::ListMaintenanceEventsRequest& request,
                                   const pipeline::CallOptions& opts) override {
    return client_.Filter<pb::ListMaintenanceEventsRequest, pb::ListMaintenanceEventsResponse>(
        ctx, "/tarvix.compute.v2.MaintenanceService/List", request, opts);
  }

  // Request and response types are the same as List's, so only the path tells the two apart, and a
  // mix-up of the paths would still compile.
  Result<pb::ListMaintenanceEventsResponse> ListActive(const Context& ctx, pb::ListMaintenanceEventsRequest& request,
                                                       const pipeline::CallOptions& opts) override {
    return client_.Invoke<pb::ListMaintenanceEventsRequest, pb::ListMaintenanceEventsResponse>(
        ctx, "/tarvix.compute.v2.MaintenanceService/ListActive", request, opts);
  }

  Result<pb::ListMaintenanceEventsResponse> ListByResource(const Context& ctx,
                                                           pb::ListMaintenanceEventsByResourceRequest& request,
                                                           const pipeline::CallOptions& opts) override {
    return client_.Invoke<pb::ListMaintenanceEventsByResourceRequest, pb::ListMaintenanceEventsResponse>(
        ctx, "/tarvix.compute.v2.MaintenanceService/ListByResource", request, opts);
  }

  // The response is ListMaintenancesResponse, not the ListMaintenanceEventsResponse of the other
  // listings, so its result can't be handed to code written for those.
  Result<pb::ListMaintenancesResponse> ListActiveByResource(const Context& ctx,
                                                            pb::ListActiveByResourceRequest& request,
                                                            const pipeline::CallOptions& opts) override {
    return client_.Invoke<pb::ListActiveByResourceRequest, pb::ListMaintenancesResponse>(
        ctx, "/tarvix.compute.v2.MaintenanceService/ListActiveByResource", request, opts);
  }
};

}  // namespace

// Defined in this file and not in services.cc because make_shared needs the complete class, which
// is visible only here.
std::shared_ptr<MaintenanceService> Services::Maintenance() const { return std::make_shared<maintenanceService>(sdk_); }

}  // namespace tarvix::services::compute::v2
