#include "cli/api/tarvix/maintenance/v1alpha1/tables.h"

namespace tarvix::api::maintenance::v1alpha1 {

engine::ServiceTable MaintenanceService() {
  engine::ServiceTable t;
  t.service = "tarvix.maintenance.v1alpha1.MaintenanceService";
  t.use = "maintenance";
  t.methods = {
      {.method = "Get",
       .example = R"ex(**Get a maintenance operation**
```
tarvix maintenance v1alpha1 maintenance get --id <maintenance_operation_ID>
```)ex"},
      {.method = "List",
       .example = R"ex(**List maintenance operations**
```
tarvix maintenance v1alpha1 maintenance list
```)ex"},
  };
  return t;
}

}  // namespace tarvix::api::maintenance::v1alpha1
