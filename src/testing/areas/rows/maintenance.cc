// The maintenance area's rows: the maintenance operations of managed
// services, whose update answers with the maintenance operation itself.
#include "testing/areas/rows.h"

namespace tarvix::areas {
// The file's own names, apart from the other areas' files.
namespace maintenance_rows {
namespace {

// The trailing dot matters: names are joined straight onto it, so mt + "State" gives
// "tarvix.maintenance.v1alpha1.State". The string is initialised at run time, so MaintenanceRows
// must not be called from another source file's static initialiser, where the string may not exist
// yet.
const std::string mt = "tarvix.maintenance.v1alpha1.";

}  // namespace
}  // namespace maintenance_rows

// Builds a new table on each call and returns it by value, so a caller can change its own result
// without affecting another's. The names are plain text that the compiler can't check against the
// schema: a misspelt one still builds.
AreaRows MaintenanceRows() {
  using namespace maintenance_rows;
  AreaRows rows;
  rows.area = "maintenance";
  rows.addresses = {{"tarvix.maintenance.", "maintenance.msp"}};
  rows.placeholders = {"tarvix/maintenance/v1alpha1/infrastructure_maintenance.proto",
                       "tarvix/maintenance/v1alpha1/infrastructure_maintenance_common.proto",
                       "tarvix/maintenance/v1alpha1/infrastructure_maintenance_service.proto"};
  rows.members = {NamesInOrder(mt + "MaintenanceService", {"Get", "List", "Update"}),
                  NamesInOrder(mt + "ListMaintenancesRequest", {"parent_id"}),
                  NamesInOrder(mt + "ListMaintenancesResponse", {"items"})};
  rows.methods = {{.method = mt + "MaintenanceService.Update",
                   .input = mt + "UpdateMaintenanceRequest",
                   .output = mt + "UpdateMaintenanceResponse"}};
  // Designated initialisers must follow the order in which the struct declares its members, and
  // members left out take their defaults. The empty idKinds on parent_id goes with the listing
  // case below that accepts a tenant ID.
  rows.fields = {
      {.field = mt + "UpdateMaintenanceRequest.metadata", .idKinds = Strings{"maintenance"}, .required = true},
      {.field = mt + "UpdateMaintenanceRequest.spec", .required = false},
      {.field = mt + "GetMaintenanceRequest.id", .idKinds = Strings{"maintenance"}, .required = true},
      {.field = mt + "ListMaintenancesRequest.parent_id", .idKinds = Strings{}, .required = true},
      {.field = mt + "MaintenanceStatus.state", .required = true},
  };
  rows.enums = {{mt + "State",
                 {{"STATE_UNSPECIFIED", 0},
                  {"STATE_SCHEDULED", 1},
                  {"STATE_IN_PROGRESS", 2},
                  {"STATE_FINISHED", 3},
                  {"STATE_ERROR", 4},
                  {"STATE_CANCELLED", 5}}}};
  rows.comments = {
      {mt + "MaintenanceService.List",
       "Retrieves the list of maintenance operations that belong\nto the specified container."},
      {mt + "GetMaintenanceRequest.id",
       "ID of the maintenance operation to return.\nTo get the maintenance ID use a [MaintenanceService.List] request."},
      {mt + "MaintenanceSpec.scheduled_at", "Timestamp indicating when the maintenance operation is scheduled to run."},
      {mt + "UpdateMaintenanceResponse.maintenance", ""},
  };
  rows.redacts = {{mt + "Maintenance", false}, {mt + "UpdateMaintenanceResponse", false}};
  // Call paths put the full service name between slashes, as gRPC does: svc + "List" is
  // "/tarvix.maintenance.v1alpha1.MaintenanceService/List". The cases below hold, in order, a
  // title, the parent ID, the tenant ID, this path, the request's JSON, text to be found in the
  // filled request and text that must be missing from it.
  const std::string svc = "/" + mt + "MaintenanceService/";
  // The listing takes a parent of any kind; the update fills nothing.
  rows.parentFill = {
      {"maintenance list takes the tenant when there is no parent", "", "tenant-e00tnt", svc + "List", "",
       R"("parent_id":"tenant-e00tnt")", ""},
      {"maintenance list sends an empty parent for a malformed one", "not an id", "", svc + "List", "", "",
       "parent_id"},
      {"maintenance update fills nothing", "project-e00proj", "tenant-e00tnt", svc + "Update",
       R"({"metadata":{"id":"maintenance-e00x"}})", R"("id":"maintenance-e00x")", "parent_id"},
  };
  const std::string update =
      R"({"metadata":{"id":"maintenance-e00x"},"spec":{"scheduled_at":"2030-01-02T03:04:05Z"}})";
  // Both cases send the same body and differ only in their titles and mask columns, so a different
  // outcome comes from the caller's mask.
  rows.resetMasks = {
      {"maintenance: computed from the request", svc + "Update", update, "", "labels"},
      {"maintenance: the caller's own", svc + "Update", update, "spec.scheduled_at", ""},
  };
  return rows;
}

}  // namespace tarvix::areas
