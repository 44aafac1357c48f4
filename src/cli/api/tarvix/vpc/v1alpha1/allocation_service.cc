#include "cli/api/tarvix/vpc/v1alpha1/tables.h"

namespace tarvix::api::vpc::v1alpha1 {

engine::ServiceTable AllocationService() {
  engine::ServiceTable t;
  t.service = "tarvix.vpc.v1alpha1.AllocationService";
  t.use = "allocation";
  // The region of a new allocation is given in an input document only.
  t.methods = {{.method = "Create", .suppressedFlags = {"region"}}};
  return t;
}

}  // namespace tarvix::api::vpc::v1alpha1
