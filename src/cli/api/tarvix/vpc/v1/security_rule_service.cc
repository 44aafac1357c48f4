#include "cli/api/tarvix/vpc/v1/tables.h"

namespace tarvix::api::vpc::v1 {

engine::ServiceTable SecurityRuleService() {
  engine::ServiceTable t;
  t.service = "tarvix.vpc.v1.SecurityRuleService";
  t.use = "security-rule";
  // A rule's parent is its security group, under which the metadata's
  // region does not apply.
  t.methods = {{.method = "Create", .suppressedFlags = {"region"}}};
  return t;
}

}  // namespace tarvix::api::vpc::v1
