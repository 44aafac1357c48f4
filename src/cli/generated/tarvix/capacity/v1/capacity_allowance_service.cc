#include "cli/generated/tarvix/capacity/v1/tables.h"

namespace tarvix::generated::capacity::v1 {

engine::ServiceTable CapacityAllowanceService() {
  engine::ServiceTable t;
  t.service = "tarvix.capacity.v1.CapacityAllowanceService";
  t.use = "capacity-allowance";
  // The region is given in an input document only.
  t.methods = {{.method = "Create", .suppressedFlags = {"region"}}};
  return t;
}

}  // namespace tarvix::generated::capacity::v1
