#include "cli/api/tarvix/capacity/v1/tables.h"

namespace tarvix::api::capacity::v1 {

engine::ServiceTable CapacityAllowanceService() {
  engine::ServiceTable t;
  t.service = "tarvix.capacity.v1.CapacityAllowanceService";
  t.use = "capacity-allowance";
  // The region is given in an input document only.
  t.methods = {{.method = "Create", .suppressedFlags = {"region"}}};
  return t;
}

}  // namespace tarvix::api::capacity::v1
